; For F9: every tick counts up the 32 bits at Screen bytes 0-3 and shows them with blit, and
; every key event shows its code, its value and a count of them at Screen bytes 128-130 (row 1)
; with blit. Nothing else is drawn: the rest of Screen stays 0.
        cmp ecx, 1
        je Tick
        cmp ecx, 6
        jb Done
        mov byte [0x30180], cl
        mov byte [0x30181], dl
        inc byte [0x30182]
        jmp Show
Tick:
        inc dword [0x30100]
Show:
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
