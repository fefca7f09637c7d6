; Shows two pictures during EventLoad, pixel 0 red and then yellow (only the second is ever on
; screen), then on every third tick sets the pixel numbered by the tick to green and shows it.
        cmp ecx, 1
        je Tick
        test ecx, ecx
        jnz Done
        mov byte [0x30100], 0xf0
        sub rsp, 8
        call [0x30030]
        mov byte [0x30100], 0xff
        call [0x30030]
        add rsp, 8
        ret
Tick:
        inc dword [0x33000]             ; ticks so far
        inc dword [0x33004]             ; ticks since the last picture
        cmp dword [0x33004], 3
        jne Done
        mov dword [0x33004], 0
        mov eax, [0x33000]
        mov byte [rax+0x30100], 0x0f
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
