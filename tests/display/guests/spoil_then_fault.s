; Sets the byte at 0x33100 that makes animate.s fault, then faults on its own first tick.
test ecx, ecx
jnz Tick
mov byte [0x33100], 1
ret
Tick:
cmp ecx, 1
jne Done
mov rdx, qword [0]
Done:
ret
