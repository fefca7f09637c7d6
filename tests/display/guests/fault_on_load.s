; Assembles and faults in its EventLoad.
test ecx, ecx
jnz Done
mov rax, qword [0]
Done:
ret
