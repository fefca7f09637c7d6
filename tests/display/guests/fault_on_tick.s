; Assembles, loads, and faults on its first tick.
cmp ecx, 1
jne Done
mov rax, qword [0]
Done:
ret
