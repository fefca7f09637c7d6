; Never returns from its first tick.
cmp ecx, 1
jne Done
Again:
jmp Again
Done:
ret
