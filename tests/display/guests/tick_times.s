; Keeps the time stamp counter of every tick: up to 500 of them from 0x32E00 (the free area),
; their count at 0x33FF8. It shows its black Screen once, on EventLoad, so that the window's
; hint for a program that never calls blit does not present a frame among the ticks.
test ecx, ecx
jnz NotLoad
sub rsp, 8
call [0x30030]
add rsp, 8
ret
NotLoad:
cmp ecx, 1
jne Done
mov r8d, dword [0x33FF8]
cmp r8d, 500
jae Done
rdtsc
shl rdx, 32
or rax, rdx
mov qword [r8*8+0x32E00], rax
inc dword [0x33FF8]
Done:
ret
