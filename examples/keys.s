; keys.s - steer a dot with the arrow keys; hold Shift to go faster.
;
; keyBits (0x30010-0x3002f) has one bit per Windows virtual-key code k:
; bit (k AND 7) of the byte at 0x30010 + (k SHR 3), 1 while the key is
; held. Reading it on every tick gives smooth movement that does not
; depend on the keyboard's auto-repeat:
;   Shift 16  -> byte 0x30012, bit 0 (mask 0x01)
;   Left  37  -> byte 0x30014, bit 5 (mask 0x20)
;   Up    38  -> byte 0x30014, bit 6 (mask 0x40)
;   Right 39  -> byte 0x30014, bit 7 (mask 0x80)
;   Down  40  -> byte 0x30015, bit 0 (mask 0x01)
; The dot leaves a dim trail. Space (EventKeyDown with EDX = 32) wipes it:
; single presses come as events, held keys are read from keyBits.
;
; State: 0x33000 x (0-127), 0x33001 y (0-71), bytes in the free area,
; which a reload keeps: after a save the dot stays where it was. 0x33ffc
; holds 'KEYS' (0x5359454b) once this program has set the state up, so
; EventLoad starts in the middle only without it (the first load, or after
; another program). R (EventKeyDown, EDX = 0x52) starts over.

        cmp ecx, 1
        je Tick
        cmp ecx, 6              ; EventKeyDown
        je KeyDown
        test ecx, ecx
        jnz Done
        cmp dword [0x33ffc], 0x5359454b ; EventLoad: set up already?
        je Tick.draw
SetUp:
        mov dword [0x33ffc], 0x5359454b ; 'KEYS': the state is ours
        mov byte [0x33000], 64  ; start in the middle
        mov byte [0x33001], 36
        jmp Clear
KeyDown:
        cmp edx, 0x52           ; R?
        je SetUp
        cmp edx, 32             ; Space?
        jne Done
Clear:
        push rdi                ; `rep stosq` needs RDI, which is the caller's
        mov edi, 0x30100
        xor eax, eax
        mov ecx, 1152           ; 9216 bytes of Screen as quadwords
        rep stosq
        pop rdi
        jmp Tick.draw
Done:
        ret

Tick:
        movzx eax, byte [0x33000]       ; x
        movzx edx, byte [0x33001]       ; y

        ; Leave a dim green mark where the dot was.
        mov r8d, edx
        shl r8d, 7
        add r8d, eax
        mov byte [r8+0x30100], 0x03

        mov ecx, 1              ; step: 1 pixel per tick ...
        test byte [0x30012], 0x01
        jz .slow
        mov ecx, 3              ; ... or 3 while Shift is held
.slow:
        test byte [0x30014], 0x20       ; Left
        jz .notLeft
        sub eax, ecx
.notLeft:
        test byte [0x30014], 0x80       ; Right
        jz .notRight
        add eax, ecx
.notRight:
        test byte [0x30014], 0x40       ; Up
        jz .notUp
        sub edx, ecx
.notUp:
        test byte [0x30015], 0x01       ; Down
        jz .notDown
        add edx, ecx
.notDown:
        and eax, 127            ; wrap round left and right
        cmp edx, 0              ; wrap round top and bottom
        jge .topOk
        add edx, 72
.topOk:
        cmp edx, 72
        jl .bottomOk
        sub edx, 72
.bottomOk:
        mov [0x33000], al
        mov [0x33001], dl

.draw:
        movzx eax, byte [0x33000]
        movzx edx, byte [0x33001]
        shl edx, 7
        add edx, eax
        mov byte [rdx+0x30100], 0xff    ; the dot, yellow

        sub rsp, 8              ; RSP 16k + 8 at the entry: now 16-aligned
        call [0x30030]          ; blit
        add rsp, 8
        ret
