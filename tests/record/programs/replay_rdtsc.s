; Draws the time stamp counter into Screen bytes 0-7 at every event: no replay shows the same.
        rdtsc
        mov [0x30100], eax
        mov [0x30104], edx
        sub rsp, 8
        call [0x30030]
        add rsp, 8
        ret
