; paint: a brush that follows the mouse, a palette row, a tick-driven cursor blink
; event code in cl, value in edx
cmp cl, 0
je OnLoad
cmp cl, 1
je OnTick
cmp cl, 2
je OnMove
cmp cl, 4
je OnDown
cmp cl, 5
je OnUp
cmp cl, 6
je OnKey
ret

OnLoad:
; clear the screen and draw the palette
push rdi
push rsi
mov rdi, 0x30100
mov ecx, 9216
xor eax, eax
rep stosb
mov rdi, 0x30100
xor eax, eax
.palette:
mov byte [rdi+rax], al
inc al
cmp al, 128
jb .palette
mov byte ptr [0x33000], 0        ; button state
mov byte ptr [0x33001], 0x0f     ; brush colour
mov dword [0x33004], 0           ; blink phase
pop rsi
pop rdi
jmp Show

OnTick:
; blink a cursor in the bottom right corner every 16 ticks
mov eax, dword [0x33004]
inc eax
mov dword [0x33004], eax
test eax, 15
jnz .done
mov rcx, 0x3247f                 ; pixel (127, 71)
xor byte [rcx], 0xff
jmp Show
.done:
ret

OnMove:
cmp byte [0x33000], 0
je .skip
call Plot
jmp Show
.skip:
ret

OnDown:
mov byte ptr [0x33000], 1
; a click on the palette row picks a colour
movzx eax, byte [0x30007]
test eax, eax
jnz .paint
movzx eax, byte [0x30006]
mov byte [0x33001], al
ret
.paint:
call Plot
jmp Show

OnUp:
mov byte ptr [0x33000], 0
; remember where the stroke ended
movzx eax, byte [0x30006]
mov byte [0x33008], al
movzx eax, byte [0x30007]
mov byte [0x33009], al
ret

OnKey:
; c clears, digits pick a green level, f toggles fullscreen
cmp edx, 0x43
je OnLoad
cmp edx, 0x46
je .fullscreen
cmp edx, 0x30
jb .ignore
cmp edx, 0x39
ja .ignore
sub edx, 0x30
mov byte [0x33001], dl
ret
.fullscreen:
sub rsp, 40
call qword [0x30038]
add rsp, 40
.ignore:
ret

; Plot: a 3x3 brush at the mouse, clipped to the screen
Plot:
push rbx
push rsi
movzx eax, byte [0x30006]
movzx ebx, byte [0x30007]
mov sil, byte [0x33001]
mov r8d, -1
.row:
mov r9d, -1
.column:
lea r10d, [rax+r9]
lea r11d, [rbx+r8]
cmp r10d, 127
ja .next
cmp r11d, 71
ja .next
test r11d, r11d
jz .next
shl r11d, 7
add r11d, r10d
mov byte [r11+0x30100], sil
.next:
inc r9d
cmp r9d, 1
jle .column
inc r8d
cmp r8d, 1
jle .row
pop rsi
pop rbx
ret

Show:
; blit wants rsp aligned to 16 at the call
sub rsp, 8
call [0x30030]
add rsp, 8
ret

; Fill: paints the row in eax with the brush colour
Fill:
shl eax, 7
lea rdi, [rax+0x30100]
mov al, byte [0x33001]
mov ecx, 128
rep stosb
ret

; data the program keeps with its code
Table:
.align 8
.dq 0x0123456789abcdef, 0
.dd 1, 2, 3, 4
.dw 0xffff, 0x0f0f
.db 0x90, 0x90, 0xc3
