; Shows every input event as pixel bytes, so that the picture reads back what the guest got.
; Row 0: code, value and count of the last key event, ToggleFullscreen's result, blit's result.
; Row 1: the 32 bytes of keyBits. Row 2: code, value, mouseX, mouseY and count of mouse events.
cmp ecx, 0
je Load
cmp ecx, 1
je Done
cmp ecx, 6
jae Key
mov byte [0x30200], cl
mov byte [0x30201], dl
mov al, byte [0x30006]
mov byte [0x30202], al
mov al, byte [0x30007]
mov byte [0x30203], al
inc byte [0x30204]
jmp Show
Key:
mov byte [0x30100], cl
mov byte [0x30101], dl
inc byte [0x30102]
xor eax, eax
CopyBits:
mov r8b, byte [rax+0x30010]
mov byte [rax+0x30180], r8b
inc eax
cmp eax, 32
jb CopyBits
cmp ecx, 6
jne Show
cmp edx, 70
jne Show
; F: fullscreen from guest code
sub rsp, 8
call [0x30038]
add rsp, 8
mov byte [0x30103], al
Show:
sub rsp, 8
call [0x30030]
add rsp, 8
mov byte [0x30104], al
Done:
ret
Load:
mov byte [0x30104], 0x55
jmp Show
