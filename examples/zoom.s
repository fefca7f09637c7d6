; zoom.s - rings to play with the mouse: the wheel zooms, the left button
; moves the centre to the pointer, the middle button resets the zoom and
; the right button clears the screen.
;
; Each pixel gets the low byte of (dx*dx + dy*dy) * zoom / 32, where dx, dy
; is its distance from the centre: rings of every colour that get finer as
; the zoom grows, with moire patterns where they become finer than a pixel.
;
; EventMouseWheel (3): EDX is the signed wheel movement, +120 per notch
; away from you, -120 towards you (other wheels may send smaller steps, so
; we only look at the sign). EventMouseDown (4) and EventMouseUp (5): EDX is
; the button, 0 left, 1 middle, 2 right. A click carries no position: the
; pointer is where the last EventMouseMove left mouseX (0x30006) and mouseY
; (0x30007).
;
; State, bytes in the free area: 0x33000 zoom (1-64), 0x33001 centre x,
; 0x33002 centre y. A reload keeps them, so a save keeps the zoom and the
; centre; 0x33ffc holds 'ZOOM' (0x4d4f4f5a) once this program has set them
; up, and EventLoad sets them only without it (the first load, or after
; another program). The middle button resets the zoom.

        cmp ecx, 3
        je Wheel
        cmp ecx, 4
        je MouseDown
        test ecx, ecx
        jnz Done                        ; ticks, moves, keys: nothing
        cmp dword [0x33ffc], 0x4d4f4f5a ; EventLoad: set up already?
        je Draw
        mov dword [0x33ffc], 0x4d4f4f5a ; 'ZOOM': the state is ours
        mov byte [0x33001], 64          ; centre in the middle
        mov byte [0x33002], 36
ResetZoom:
        mov byte [0x33000], 8
        jmp Draw

Wheel:
        test edx, edx                   ; EDX is signed: look at its sign
        jz Done
        js .towards
        cmp byte [0x33000], 64          ; away from you: finer rings
        jae Done
        inc byte [0x33000]
        jmp Draw
.towards:
        cmp byte [0x33000], 1           ; towards you: wider rings
        jbe Done
        dec byte [0x33000]
        jmp Draw

MouseDown:
        cmp edx, 1
        je ResetZoom
        cmp edx, 2
        je Clear
        mov al, [0x30006]               ; left button: centre at the pointer
        mov [0x33001], al
        mov al, [0x30007]
        mov [0x33002], al
        jmp Draw

Clear:
        push rdi                        ; RDI is the caller's: save it
        mov edi, 0x30100
        xor eax, eax
        mov ecx, 1152                   ; Screen as 1152 quadwords
        rep stosq
        pop rdi
        jmp Show

Draw:
        movzx r11d, byte [0x33000]      ; zoom
        mov r8d, 0x30100                ; the pixel being drawn
        xor r9d, r9d                    ; y
.row:
        xor r10d, r10d                  ; x
.column:
        movzx ecx, byte [0x33001]
        mov eax, r10d
        sub eax, ecx                    ; dx
        imul eax, eax
        movzx ecx, byte [0x33002]
        mov edx, r9d
        sub edx, ecx                    ; dy
        imul edx, edx
        add eax, edx                    ; dx*dx + dy*dy
        imul eax, r11d
        shr eax, 5
        mov [r8], al
        inc r8
        inc r10d
        cmp r10d, 128
        jb .column
        inc r9d
        cmp r9d, 72
        jb .row

Show:
        ; Every path here came by `jmp`, so RSP is still as at the entry,
        ; 16k + 8: take 8 away for the call.
        sub rsp, 8
        call [0x30030]                  ; blit
        add rsp, 8
Done:
        ret
