; Ends the thread that runs it, ZUNO's main thread, with the exit system call on its first tick.
cmp ecx, 1
jne Done
mov eax, 60
xor edi, edi
syscall
Done:
ret
