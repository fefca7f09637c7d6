; colours.s - every one of the 256 pixel values on the screen at once,
; in a moving pattern.
;
; A pixel byte holds two levels: bits 7-4 are red, bits 3-0 green, each
; 0-15, shown as 17 times the level (blue is always 0). So 0x00 is black,
; 0xf0 red, 0x0f green, 0xff yellow, 0x88 a dull olive.
;
; Pixel (x, y) gets (x XOR 2y) + t, cut to a byte. In rows 0-63, 2y is
; below 128 and x XOR 2y runs through all of 0-127 along each row; in rows
; 64-71 it runs through 128-255. Adding the same t to every pixel only
; rotates the values, so all 256 stay on the screen while the pattern
; moves.
;
; t comes from tickCount (0x30000), the millisecond clock of the last
; tick, divided by 32: about 31 steps a second whenever the ticks come.

        cmp ecx, 1
        ja Done                 ; EventLoad (0) and EventTick (1) draw

Draw:                           ; (local labels such as .row need a global one before them)
        mov r11d, [0x30000]     ; tickCount (0 before the first tick)
        shr r11d, 5             ; t
        mov r8d, 0x30100        ; the pixel being drawn
        xor r9d, r9d            ; y
.row:
        lea edx, [r9+r9]        ; 2y
        xor r10d, r10d          ; x
.column:
        mov eax, r10d
        xor eax, edx
        add eax, r11d
        mov [r8], al            ; the low byte is the pixel
        inc r8
        inc r10d
        cmp r10d, 128
        jb .column
        inc r9d
        cmp r9d, 72
        jb .row

        sub rsp, 8              ; RSP = 16k + 8 at the entry: align it
        call [0x30030]          ; blit
        add rsp, 8
Done:
        ret
