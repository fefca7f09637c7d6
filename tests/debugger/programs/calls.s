; A tick calls a helper through a frame of its own; the rare path is never taken.
start:
        cmp ecx, 1
        je tick
        cmp ecx, 100
        je rare
        ret
tick:
        push rbx
        sub rsp, 40
        call helper
        add rsp, 40
        pop rbx
        ret
rare:
        mov eax, 1
        ret
helper:
        mov eax, [0x33000]
        inc eax
        mov [0x33000], eax
        ret
