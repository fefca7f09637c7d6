; A save that faults in its load, before it handled a tick: ZUNO goes back to the program before.
        cmp ecx, 0
        jne Done
        mov rax, [0x10]
Done:
        ret
