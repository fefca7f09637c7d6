; hello.s - text with the built-in font: a greeting and a live tick counter.
;
; FontGlyphs at 0x32500 holds 96 glyphs for the character codes 32-127.
; Each glyph is 4 x 6 pixels, 24 bytes, row by row, already in the pixel
; format of Screen: 0xF0 (full red) for ink, 0x00 for background. The
; glyph of code c starts at 0x32500 + 24 * (c - 32). Column 3 of every
; glyph is empty, so glyphs set 4 pixels apart have a gap between them.
;
; On load and on every tick we clear Screen, draw "HELLO, WORLD" and
; "TICKS n" (the ticks seen since this program first loaded), then blit.
;
; The count lives in the free area, which a reload keeps, so a save goes on
; counting. 0x33ffc holds 'HELO' (0x4f4c4548) once this program has set the
; count up: EventLoad starts it from zero only without that mark (the first
; load, or after another program). R (EventKeyDown, EDX = 0x52) starts over.

        cmp ecx, 1              ; EventTick?
        je Tick
        cmp ecx, 6              ; EventKeyDown?
        je KeyDown
        test ecx, ecx           ; EventLoad?
        jnz Done                ; other input: nothing to do
        cmp dword [0x33ffc], 0x4f4c4548 ; set up already: keep counting
        je Draw
SetUp:
        mov dword [0x33ffc], 0x4f4c4548 ; 'HELO': the count is ours
        mov dword [0x33000], 0  ; count from zero
        jmp Draw
KeyDown:
        cmp edx, 0x52           ; R: start over
        je SetUp
        ret
Tick:
        inc dword [0x33000]     ; our tick counter, in the free area
Draw:
        ; DrawText and the clearing use RSI and RDI. Both belong to the
        ; caller, so we save them and give them back before `ret`.
        ; RSP was 16k + 8 at the entry; two pushes make it 16k - 8, and
        ; 8 more make it a multiple of 16 for the call of blit below.
        push rsi
        push rdi
        sub rsp, 8

        ; Clear Screen: 9216 bytes, 1152 quadwords of zero. The direction
        ; flag is clear at every entry, so `rep stosq` counts upwards.
        mov edi, 0x30100
        xor eax, eax
        mov ecx, 1152
        rep stosq

        ; The greeting in the font's own red, at x = 40, y = 24.
        lea rsi, [Greeting]
        mov edi, 0x30d28        ; 0x30100 + 128*24 + 40
        mov r8b, 0xf0
        call DrawText

        ; "TICKS" in green at x = 40, y = 36 ...
        lea rsi, [TicksLabel]
        mov edi, 0x31328        ; 0x30100 + 128*36 + 40
        mov r8b, 0x0f
        call DrawText

        ; ... and the count in yellow behind it. The digits are written
        ; backwards, from the end of a small buffer at 0x33010, by dividing
        ; by 10 until nothing is left.
        mov eax, [0x33000]
        mov esi, 0x3301f
        mov byte [rsi], 0       ; the end of the string
        mov ecx, 10
.digit:
        xor edx, edx
        div ecx                 ; eax = eax / 10, edx = the remainder
        add dl, 48              ; '0' + remainder
        dec rsi
        mov [rsi], dl
        test eax, eax
        jnz .digit
        mov edi, 0x31340        ; 0x30100 + 128*36 + 64
        mov r8b, 0xff
        call DrawText

        call [0x30030]          ; blit: RSP is a multiple of 16 here

        add rsp, 8
        pop rdi
        pop rsi
Done:
        ret

; DrawText: RSI = zero-terminated text, RDI = the Screen address of the
; top-left pixel of the first character, R8B = the colour of the ink.
; Background pixels of the glyphs are left as they are.
; Changes RAX, RCX, RDX, R9, R10, RSI and RDI.
DrawText:
.char:
        movzx eax, byte [rsi]   ; the next character
        test eax, eax
        jz .done
        inc rsi
        sub eax, 32             ; glyph number
        imul eax, eax, 24       ; 24 bytes per glyph
        lea rdx, [rax+0x32500]  ; RDX = the glyph
        xor ecx, ecx            ; ECX = byte of the glyph, 0-23
.pixel:
        cmp byte [rdx+rcx], 0
        je .next
        mov r9d, ecx            ; row = ecx / 4, column = ecx % 4
        shr r9d, 2
        shl r9d, 7              ; row * 128
        mov r10d, ecx
        and r10d, 3
        add r9d, r10d
        mov [rdi+r9], r8b
.next:
        inc ecx
        cmp ecx, 24
        jb .pixel
        add rdi, 4              ; the next character cell
        jmp .char
.done:
        ret

; Text: there are no string literals, so the character codes are written
; out with .db, with a zero at the end.
Greeting:   .db 72, 69, 76, 76, 79, 44, 32, 87, 79, 82, 76, 68, 0   ; HELLO, WORLD
TicksLabel: .db 84, 73, 67, 75, 83, 0                               ; TICKS
