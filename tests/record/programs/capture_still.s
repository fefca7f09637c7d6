; For F8: at the load, Screen byte i = i * 37 (mod 256), shown once with blit. Key events are
; only logged (count at 0x32E00, then code and value pairs from 0x32E04), never shown: the
; picture stays as the load left it.
        cmp ecx, 0
        je Fill
        cmp ecx, 6
        jb Done
        mov eax, [0x32E00]
        cmp eax, 1000
        jae Done
        mov byte [rax*2+0x32E04], cl
        mov byte [rax*2+0x32E05], dl
        inc dword [0x32E00]
        ret
Fill:
        xor eax, eax
        xor edx, edx
Next:
        mov byte [rax+0x30100], dl
        add dl, 37
        inc eax
        cmp eax, 9216
        jb Next
        sub rsp, 8
        call [0x30030]
        add rsp, 8
Done:
        ret
