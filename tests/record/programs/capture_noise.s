; For a recording that fills a disk: every tick, all of Screen in new pseudo-random bytes (a
; xorshift kept at 0x32E00), which a GIF cannot pack small.
        cmp ecx, 1
        jne Done
        mov eax, [0x32E00]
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
        mov [0x32E00], eax
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
