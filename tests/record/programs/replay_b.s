; The edit of replay_a.s saved in the middle of the run: ticks count bytes 4-7, moves paint red.
        cmp ecx, 1
        je Tick
        cmp ecx, 2
        je Move
        cmp ecx, 0
        je Show
        mov eax, [0x32E00]
        and eax, 63
        mov byte [rax*2+0x30180], cl
        mov byte [rax*2+0x30181], dl
        inc dword [0x32E00]
        jmp Show
Move:
        movzx eax, byte [0x30007]
        shl eax, 7
        movzx edx, byte [0x30006]
        add eax, edx
        mov byte [rax+0x30100], 0xf0
        jmp Show
Tick:
        inc dword [0x30104]
Show:
        sub rsp, 8
        call [0x30030]
        add rsp, 8
        ret
