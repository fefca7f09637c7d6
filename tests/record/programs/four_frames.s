; For the window's recording: on each of the first four ticks after a load, one more pixel
; (0-3) in green, shown with blit.
        cmp ecx, 1
        jne Done
        mov eax, [0x33000]
        cmp eax, 4
        jae Done
        inc dword [0x33000]
        mov byte [rax+0x30100], 0x0f
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
