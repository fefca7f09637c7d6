; fullscreen.s - switch between the window and fullscreen from guest code:
; press F.
;
; The address of ToggleFullscreen is stored at 0x30038. It is called like
; blit: no arguments, RSP a multiple of 16 at the call, no home space
; needed; it may change RAX, RCX, RDX, R8-R11 and the flags, and returns
; in EAX a nonzero value when the switch worked. The window has its new
; size when the call returns; Screen stays 128 x 72 whatever the size.
; (Alt+Enter does the same without any guest code, and then delivers
; EventKeyDown with 13.)
;
; A held key repeats its EventKeyDown, which would toggle again and again,
; so we remember that F is down (0x33001) until its EventKeyUp. keyBits
; cannot tell a repeat: the key's bit is already set when the first
; EventKeyDown arrives.
;
; State: 0x33000 result of the last toggle (0 none yet, 1 worked,
; 2 failed), 0x33001 F held (0 or 1). The free area keeps whatever the
; program before this one left there, so EventLoad sets both to 0.

        test ecx, ecx
        jz Load                 ; EventLoad: set up the state, draw the page
        cmp edx, 70             ; all other events: only F matters
        jne Done
        cmp ecx, 7              ; EventKeyUp of F
        je FUp
        cmp ecx, 6              ; EventKeyDown of F
        jne Done
        cmp byte [0x33001], 0
        jne Done                ; a repeat: F is still held
        mov byte [0x33001], 1

        sub rsp, 8              ; 16k + 8 at the entry: now 16-aligned
        call [0x30038]          ; ToggleFullscreen
        add rsp, 8
        mov byte [0x33000], 1
        test eax, eax
        jnz Draw
        mov byte [0x33000], 2
        jmp Draw

Load:
        mov word [0x33000], 0   ; no toggle yet, F not held
        jmp Draw

FUp:
        mov byte [0x33001], 0
Done:
        ret

Draw:
        push rsi                ; RSI and RDI are the caller's
        push rdi
        sub rsp, 8              ; 16k + 8 - 16 - 8: 16-aligned for blit

        mov edi, 0x30100        ; clear Screen
        xor eax, eax
        mov ecx, 1152
        rep stosq

        ; A yellow frame round the edge of Screen, to see where it ends.
        mov eax, 0x30100        ; top and bottom rows
        mov ecx, 128
.across:
        mov byte [rax], 0xff
        mov byte [rax+9088], 0xff       ; 71 rows further down
        inc rax
        dec ecx
        jnz .across
        mov eax, 0x30100        ; left and right columns
        mov ecx, 72
.down:
        mov byte [rax], 0xff
        mov byte [rax+127], 0xff
        add rax, 128
        dec ecx
        jnz .down

        lea rsi, [Title]
        mov edi, 0x30508        ; x = 8, y = 8
        mov r8b, 0x0f
        call DrawText
        lea rsi, [AltEnter]
        mov edi, 0x30b08        ; x = 8, y = 20
        mov r8b, 0x66
        call DrawText

        cmp byte [0x33000], 1   ; the result of the last toggle
        jb .shown
        lea rsi, [Worked]
        mov r8b, 0x0f
        je .result
        lea rsi, [Failed]
        mov r8b, 0xf0
.result:
        mov edi, 0x31508        ; x = 8, y = 40
        call DrawText
.shown:
        call [0x30030]          ; blit

        add rsp, 8
        pop rdi
        pop rsi
        ret

; DrawText: RSI = zero-terminated text, RDI = Screen address of the
; top-left pixel, R8B = ink colour (see hello.s). Changes RAX, RCX, RDX,
; R9, R10, RSI and RDI.
DrawText:
.char:
        movzx eax, byte [rsi]
        test eax, eax
        jz .done
        inc rsi
        sub eax, 32
        imul eax, eax, 24
        lea rdx, [rax+0x32500]
        xor ecx, ecx
.pixel:
        cmp byte [rdx+rcx], 0
        je .next
        mov r9d, ecx
        shr r9d, 2
        shl r9d, 7
        mov r10d, ecx
        and r10d, 3
        add r9d, r10d
        mov [rdi+r9], r8b
.next:
        inc ecx
        cmp ecx, 24
        jb .pixel
        add rdi, 4
        jmp .char
.done:
        ret

Title:    .db 70, 58, 32, 70, 85, 76, 76, 83, 67, 82, 69, 69, 78, 0   ; F: FULLSCREEN
AltEnter: .db 65, 76, 84, 43, 69, 78, 84, 69, 82, 32, 84, 79, 79, 0   ; ALT+ENTER TOO
Worked:   .db 84, 79, 71, 71, 76, 69, 68, 32, 79, 75, 0               ; TOGGLED OK
Failed:   .db 70, 65, 73, 76, 69, 68, 0                               ; FAILED
