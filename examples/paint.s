; paint.s - paint green pixels under the mouse while a button is held.
;
; This is the program ZUNO writes into kelp.s on its first start, with more
; comments, with RAX and RDX where the first-start program uses RBX (RBX
; belongs to the caller: a guest that uses it must put it back), and with
; its flag set up on EventLoad.
;
; Every event enters here, at the first byte, with the event code in ECX
; and one value in EDX:
;   0 load, 1 tick, 2 mouse move, 3 wheel, 4 button down, 5 button up,
;   6 key down, 7 key up.
; The byte at 0x33000 lies in the free area (0x32E00-0x33FFF), which the
; host never touches and a reload does not clear. We keep our flag there:
; 1 while a mouse button is down. Whatever program ran before this one may
; have left any byte there, so EventLoad clears it.

        test ecx, ecx           ; EventLoad?
        jz MouseUp              ; no button is down yet
        cmp ecx, 4              ; EventMouseDown?
        je MouseDown
        cmp ecx, 5              ; EventMouseUp?
        je MouseUp

        ; Any other event (tick, move, wheel, key): paint only while a
        ; button is held.
        test byte [0x33000], 1
        jz Skip

        ; Pixel (x, y) of Screen is the byte at 0x30100 + 128*y + x.
        ; mouseY is the byte at 0x30007, mouseX the byte at 0x30006.
        movzx eax, byte [0x30007]       ; y
        shl eax, 7                      ; y * 128
        movzx edx, byte [0x30006]       ; x
        add eax, edx
        mov byte [rax+0x30100], 0x0f    ; red level 0, green level 15

        ; Show Screen. blit's address is stored at 0x30030. At the entry
        ; RSP + 8 is a multiple of 16, so RSP = 16k + 8; taking 24 away
        ; gives 16k - 16, a multiple of 16, as the call needs. (8 would do
        ; as well; 24 is what the first-start program uses.)
        sub rsp, 24
        call [0x30030]
        add rsp, 24

Skip:
        ret

MouseDown:                      ; any button: left 0, middle 1, right 2
        mov byte [0x33000], 1
        ret

MouseUp:
        mov byte [0x33000], 0
        ret
