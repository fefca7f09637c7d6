; For the input recording's benchmark: every tick counts its delta (EDX, in ms) in a histogram of
; 64 dwords at 0x32E00 (63: 63 ms or more), counts up Screen bytes 0-3 and shows them with blit.
        cmp ecx, 1
        jne Done
        cmp edx, 63
        jbe Count
        mov edx, 63
Count:
        inc dword [rdx*4+0x32E00]
        inc dword [0x30100]
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
