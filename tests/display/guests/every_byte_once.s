; On load only: fills Screen with all 256 byte values (byte i holds i * 37 mod 256) and shows it
; with blit. Screen stays as shown.
cmp ecx, 0
jne Done
xor eax, eax
xor edx, edx
Fill:
mov byte [rax+0x30100], dl
add dl, 37
inc eax
cmp eax, 9216
jb Fill
sub rsp, 8
call [0x30030]
add rsp, 8
Done:
ret
