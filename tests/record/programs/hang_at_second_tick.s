; Shows pixel 1 in red at the first tick and never returns from the second.
        cmp ecx, 1
        jne Done
        inc dword [0x33000]
        cmp dword [0x33000], 2
        je Spin
        mov byte [0x30101], 0xf0
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
Spin:
        jmp Spin
