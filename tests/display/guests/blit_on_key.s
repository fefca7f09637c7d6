; Shows nothing until a key goes down: only then a blit, of a Screen that is all 0x0F.
        cmp ecx, 6              ; EventKeyDown
        jne Done
        push rdi
        mov edi, 0x30100
        mov al, 0x0f
        mov ecx, 9216
        rep stosb
        call [0x30030]          ; RSP: 16k + 8 at the entry, 16k after the push
        pop rdi
Done:
        ret
