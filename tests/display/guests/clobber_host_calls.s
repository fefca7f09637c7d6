; Overwrites the addresses of blit and ToggleFullscreen when loaded, then calls blit on a tick.
test ecx, ecx
jnz Tick
mov qword [0x30030], 0
mov qword [0x30038], 0
ret
Tick:
sub rsp, 8
call [0x30030]
add rsp, 8
ret
