; Fills Screen with full red (0xF0) and shows it.
cmp ecx, 0
jne Done
xor eax, eax
Fill:
mov byte [rax+0x30100], 0xf0
inc eax
cmp eax, 9216
jb Fill
sub rsp, 8
call [0x30030]
add rsp, 8
Done:
ret
