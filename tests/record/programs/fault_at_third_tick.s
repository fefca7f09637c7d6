; Shows pixel 1 and then pixel 2 in red at the first two ticks; the third tick writes to
; address 0.
        cmp ecx, 1
        jne Done
        inc dword [0x33000]
        mov eax, [0x33000]
        cmp eax, 3
        je Crash
        mov byte [rax+0x30100], 0xf0
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
Crash:
        mov byte [0], 1
        ret
