; bounce.s - a ball bouncing off the edges, moved by the time of each tick.
;
; EventTick (ECX = 1) brings in EDX the milliseconds since the previous
; tick: at least 30, but more when the machine is busy. Moving by
; speed * time instead of a fixed step per tick keeps the ball's speed the
; same however often the ticks come.
;
; The first tick after ZUNO starts carries the whole time since the system
; started, and a tick after a pause can carry a lot too, so the time of one
; step is capped at 100 ms.
;
; State, in the free area, which a reload keeps:
;   0x33000 x, 0x33004 y     position in thousandths of a pixel
;   0x33008 vx, 0x3300c vy   speed in pixels per second (signed)
;   0x33ffc 'BNCE' (0x45434e42) once this program has set the rest up
; EventLoad sets the state up only when that mark is missing: on the first
; load, and after another program, whose bytes there mean something else.
; Change the colour and save, and the ball bounces on where it was. To
; start over, press R (EventKeyDown, EDX = 0x52), or change the mark here.
; Pixels per second times milliseconds is thousandths of a pixel, so no
; division is needed for the step.
; The ball is 4 x 4 pixels: x runs from 0 to 124 pixels, y from 0 to 68.

        cmp ecx, 1
        je Tick
        cmp ecx, 6
        je KeyDown
        test ecx, ecx
        jnz Done                ; other input: nothing to do
        cmp dword [0x33ffc], 0x45434e42 ; EventLoad: set up already?
        je Done
SetUp:
        mov dword [0x33ffc], 0x45434e42 ; 'BNCE': the state is ours
        mov dword [0x33000], 10000      ; x = 10 px
        mov dword [0x33004], 20000      ; y = 20 px
        mov dword [0x33008], 61         ; 61 px/s to the right
        mov dword [0x3300c], 43         ; 43 px/s downwards
Done:
        ret
KeyDown:
        cmp edx, 0x52           ; R: start over
        je SetUp
        ret

Tick:
        cmp edx, 100            ; unsigned: also catches the huge first delta
        jbe .timeOk
        mov edx, 100
.timeOk:
        ; x = x + vx * dt; at an edge mirror the position and turn round.
        mov eax, [0x33008]
        imul eax, edx
        add eax, [0x33000]
        cmp eax, 0
        jge .xLowOk
        neg eax
        neg dword [0x33008]
.xLowOk:
        cmp eax, 124000
        jle .xHighOk
        neg eax
        add eax, 248000         ; 124000 - (x - 124000)
        neg dword [0x33008]
.xHighOk:
        mov [0x33000], eax

        ; The same for y.
        mov eax, [0x3300c]
        imul eax, edx
        add eax, [0x33004]
        cmp eax, 0
        jge .yLowOk
        neg eax
        neg dword [0x3300c]
.yLowOk:
        cmp eax, 68000
        jle .yHighOk
        neg eax
        add eax, 136000
        neg dword [0x3300c]
.yHighOk:
        mov [0x33004], eax

        ; Fade every pixel one level towards black, so the ball leaves a
        ; trail: the red level sits in bits 7-4, the green level in 3-0.
        mov r8d, 0x30100
        mov ecx, 9216
.fade:
        mov al, [r8]
        test al, 0xf0
        jz .redDone
        sub al, 0x10
.redDone:
        test al, 0x0f
        jz .greenDone
        dec al
.greenDone:
        mov [r8], al
        inc r8
        dec ecx
        jnz .fade

        ; Draw the ball at (x / 1000, y / 1000), a round 4 x 4 in yellow.
        mov ecx, 1000
        mov eax, [0x33004]
        xor edx, edx
        div ecx                 ; row
        shl eax, 7
        mov r9d, eax
        mov eax, [0x33000]
        xor edx, edx
        div ecx                 ; column
        add eax, r9d            ; offset in Screen
        mov word [rax+0x30101], 0xffff
        mov dword [rax+0x30180], 0xffffffff
        mov dword [rax+0x30200], 0xffffffff
        mov word [rax+0x30281], 0xffff

        sub rsp, 8              ; 16k + 8 - 8: a multiple of 16
        call [0x30030]          ; blit
        add rsp, 8
        ret
