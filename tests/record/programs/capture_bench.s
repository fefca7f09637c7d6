; For the recording benchmark: every tick counts its delta (EDX, in ms) in a histogram of 64
; dwords at 0x32E00 (63: 63 ms or more), then fills all of Screen with new pseudo-random bytes
; (a xorshift kept at 0x32F00) and shows it with blit: the most a GIF frame can cost.
        cmp ecx, 1
        jne Done
        cmp edx, 63
        jbe Count
        mov edx, 63
Count:
        inc dword [rdx*4+0x32E00]
        mov eax, [0x32F00]
        or eax, 1
        xor ecx, ecx
Next:
        mov edx, eax
        shl edx, 13
        xor eax, edx
        mov edx, eax
        shr edx, 17
        xor eax, edx
        mov edx, eax
        shl edx, 5
        xor eax, edx
        mov byte [rcx+0x30100], al
        inc ecx
        cmp ecx, 9216
        jb Next
        mov [0x32F00], eax
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
