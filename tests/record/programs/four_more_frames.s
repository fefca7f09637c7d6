; Loaded over four_frames.s: on each of the first four ticks after the load, one more pixel
; (8-11) in red, shown with blit; the green pixels stay.
        cmp ecx, 1
        jne Done
        mov eax, [0x33010]
        cmp eax, 4
        jae Done
        inc dword [0x33010]
        mov byte [rax+0x30108], 0xf0
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
