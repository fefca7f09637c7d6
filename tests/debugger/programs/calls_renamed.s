; The same program with the helper renamed and counting by two, and every line and address
; after the tick's first one moved.
start:
        cmp ecx, 1
        je tick
        cmp ecx, 100
        je rare
        ret
tick:
        push rbx
        sub rsp, 40
        inc dword [0x33004]
        call fresh
        add rsp, 40
        pop rbx
        ret
rare:
        mov eax, 2
        ret
fresh:
        mov eax, [0x33000]
        add eax, 2
        mov [0x33000], eax
        ret
