; A good program that animates: every tick fills Screen with the next byte value and shows it,
; with the number of EventLoads it has had at pixel (1, 0). Once the byte at 0x33100 is set (by
; another program), its ticks fault.
test ecx, ecx
jnz Tick
mov byte [0x33100], 0
inc byte [0x33101]
ret
Tick:
cmp ecx, 1
jne Done
cmp byte [0x33100], 0
je Draw
mov rax, qword [0]
Draw:
inc byte [0x33000]
mov dl, byte [0x33000]
xor eax, eax
Fill:
mov byte [rax+0x30100], dl
inc eax
cmp eax, 9216
jb Fill
mov al, byte [0x33101]
mov byte [0x30101], al
sub rsp, 8
call [0x30030]
add rsp, 8
Done:
ret
