; On each tick, clears a 1.3 MiB local buffer from its lowest byte up: far past the 1 MiB stack.
cmp ecx, 1
jne Done
push rdi
sub rsp, 0x150000
mov rdi, rsp
mov ecx, 0x150000
xor eax, eax
rep stosb
add rsp, 0x150000
pop rdi
Done:
ret
