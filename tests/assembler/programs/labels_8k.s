; labels for the assembler benchmark: globals, locals, jumps both ways, addresses of labels
Func0:
.l0:
cmp byte [.l0], 0
jb Func6
.l1:
call Func0
.l2:
call Func3
ret
Func1:
.l0:
call Func0
.l1:
call Func8
.l2:
cmp byte [.l3], 0
jb Func3
.l3:
jmp short .l0
ret
Func2:
.l0:
dec ecx
jnz .l1
.l1:
lea rax, [Func5]
.l2:
dec ecx
jnz .l1
ret
Func3:
.l0:
lea rax, [Func6]
.l1:
loop .l0
.l2:
jnz .l1
.l3:
je Func3.l1
ret
Func4:
.l0:
dec ecx
jnz .l0
.l1:
jmp short .l3
.l2:
lea rax, [Func6]
.l3:
je Func5.l1
ret
Func5:
.l0:
cmp byte [.l0], 0
jb Func4
.l1:
je Func5.l1
.l2:
dec ecx
jnz .l3
.l3:
je Func11.l1
ret
Func6:
.l0:
mov ecx, dword [Func4.l0+4]
.l1:
jmp short .l0
.l2:
lea rax, [Func12]
ret
Func7:
.l0:
jmp short .l3
.l1:
mov ecx, dword [Func5.l0+3]
.l2:
jmp short .l3
.l3:
lea rax, [Func7]
.l4:
dec ecx
jnz .l0
ret
Func8:
.l0:
mov ecx, dword [Func1.l0+3]
.l1:
lea rax, [Func5]
.l2:
call Func1
ret
Func9:
.l0:
loop .l2
.l1:
je Func15.l1
.l2:
jnz .l0
.l3:
cmp byte [.l1], 0
jb Func15
.l4:
jnz .l2
.l5:
cmp byte [.l3], 0
jb Func11
ret
Func10:
.l0:
jnz .l0
.l1:
dec ecx
jnz .l2
.l2:
cmp byte [.l1], 0
jb Func1
.l3:
call Func1
ret
Func11:
.l0:
lea rax, [Func5]
.l1:
loop .l3
.l2:
loop .l3
.l3:
lea rax, [Func14]
ret
Func12:
.l0:
cmp byte [.l2], 0
jb Func4
.l1:
je Func16.l1
.l2:
je Func9.l1
.l3:
dec ecx
jnz .l4
.l4:
call Func3
ret
Func13:
.l0:
lea rax, [Func7]
.l1:
dec ecx
jnz .l2
.l2:
lea rax, [Func9]
.l3:
loop .l4
.l4:
lea rax, [Func1]
.l5:
jnz .l3
ret
Func14:
.l0:
mov ecx, dword [Func3.l0+6]
.l1:
je Func12.l1
.l2:
jnz .l3
.l3:
dec ecx
jnz .l1
.l4:
lea rax, [Func10]
ret
Func15:
.l0:
mov ecx, dword [Func1.l0+3]
.l1:
jmp short .l1
.l2:
cmp byte [.l3], 0
jb Func14
.l3:
mov ecx, dword [Func6.l0+0]
.l4:
jmp short .l3
ret
Func16:
.l0:
mov ecx, dword [Func0.l0+0]
.l1:
mov ecx, dword [Func8.l0+4]
.l2:
mov ecx, dword [Func9.l0+6]
.l3:
lea rax, [Func19]
ret
Func17:
.l0:
loop .l2
.l1:
jmp short .l1
.l2:
jnz .l2
.l3:
loop .l3
ret
Func18:
.l0:
cmp byte [.l4], 0
jb Func8
.l1:
mov ecx, dword [Func12.l0+3]
.l2:
loop .l1
.l3:
dec ecx
jnz .l0
.l4:
lea rax, [Func1]
ret
Func19:
.l0:
je Func3.l1
.l1:
loop .l0
.l2:
je Func23.l1
.l3:
cmp byte [.l3], 0
jb Func4
.l4:
jnz .l2
.l5:
je Func13.l1
ret
Func20:
.l0:
loop .l3
.l1:
loop .l1
.l2:
jmp short .l0
.l3:
cmp byte [.l3], 0
jb Func14
ret
Func21:
.l0:
cmp byte [.l3], 0
jb Func21
.l1:
jnz .l2
.l2:
lea rax, [Func2]
.l3:
cmp byte [.l2], 0
jb Func1
.l4:
dec ecx
jnz .l2
ret
Func22:
.l0:
lea rax, [Func7]
.l1:
jnz .l5
.l2:
cmp byte [.l0], 0
jb Func28
.l3:
dec ecx
jnz .l3
.l4:
dec ecx
jnz .l1
.l5:
loop .l2
ret
Func23:
.l0:
lea rax, [Func8]
.l1:
jmp short .l3
.l2:
jnz .l1
.l3:
mov ecx, dword [Func6.l0+2]
.l4:
dec ecx
jnz .l3
.l5:
lea rax, [Func10]
ret
Func24:
.l0:
dec ecx
jnz .l2
.l1:
mov ecx, dword [Func14.l0+6]
.l2:
je Func11.l1
.l3:
lea rax, [Func10]
.l4:
jmp short .l0
ret
Func25:
.l0:
mov ecx, dword [Func13.l0+3]
.l1:
jmp short .l4
.l2:
jmp short .l2
.l3:
loop .l3
.l4:
cmp byte [.l2], 0
jb Func9
ret
Func26:
.l0:
cmp byte [.l1], 0
jb Func3
.l1:
mov ecx, dword [Func10.l0+5]
.l2:
mov ecx, dword [Func1.l0+5]
.l3:
jmp short .l5
.l4:
lea rax, [Func32]
.l5:
call Func8
ret
Func27:
.l0:
dec ecx
jnz .l4
.l1:
cmp byte [.l4], 0
jb Func20
.l2:
mov ecx, dword [Func20.l0+2]
.l3:
call Func30
.l4:
loop .l1
ret
Func28:
.l0:
cmp byte [.l1], 0
jb Func11
.l1:
cmp byte [.l4], 0
jb Func8
.l2:
je Func31.l1
.l3:
lea rax, [Func21]
.l4:
jnz .l3
.l5:
je Func12.l1
ret
Func29:
.l0:
cmp byte [.l2], 0
jb Func10
.l1:
lea rax, [Func29]
.l2:
cmp byte [.l2], 0
jb Func8
.l3:
jmp short .l2
ret
Func30:
.l0:
jmp short .l0
.l1:
jnz .l0
.l2:
je Func15.l1
.l3:
jmp short .l2
ret
Func31:
.l0:
dec ecx
jnz .l2
.l1:
loop .l0
.l2:
mov ecx, dword [Func26.l0+1]
.l3:
jmp short .l0
.l4:
dec ecx
jnz .l1
.l5:
loop .l2
ret
Func32:
.l0:
jnz .l2
.l1:
jmp short .l1
.l2:
dec ecx
jnz .l2
.l3:
jmp short .l2
ret
Func33:
.l0:
lea rax, [Func22]
.l1:
loop .l3
.l2:
dec ecx
jnz .l1
.l3:
mov ecx, dword [Func15.l0+3]
ret
Func34:
.l0:
call Func38
.l1:
jmp short .l1
.l2:
lea rax, [Func14]
ret
Func35:
.l0:
cmp byte [.l1], 0
jb Func18
.l1:
cmp byte [.l2], 0
jb Func14
.l2:
mov ecx, dword [Func17.l0+7]
.l3:
je Func12.l1
.l4:
dec ecx
jnz .l3
ret
Func36:
.l0:
jnz .l1
.l1:
loop .l1
.l2:
loop .l2
ret
Func37:
.l0:
dec ecx
jnz .l0
.l1:
loop .l4
.l2:
cmp byte [.l3], 0
jb Func35
.l3:
loop .l4
.l4:
jnz .l0
.l5:
lea rax, [Func44]
ret
Func38:
.l0:
dec ecx
jnz .l1
.l1:
dec ecx
jnz .l1
.l2:
jmp short .l1
ret
Func39:
.l0:
call Func38
.l1:
lea rax, [Func11]
.l2:
cmp byte [.l1], 0
jb Func8
.l3:
loop .l2
ret
Func40:
.l0:
jnz .l2
.l1:
mov ecx, dword [Func1.l0+6]
.l2:
dec ecx
jnz .l0
.l3:
cmp byte [.l4], 0
jb Func6
.l4:
cmp byte [.l0], 0
jb Func32
ret
Func41:
.l0:
dec ecx
jnz .l2
.l1:
call Func21
.l2:
je Func38.l1
.l3:
mov ecx, dword [Func17.l0+2]
.l4:
jmp short .l1
.l5:
mov ecx, dword [Func4.l0+1]
ret
Func42:
.l0:
cmp byte [.l0], 0
jb Func19
.l1:
loop .l3
.l2:
lea rax, [Func6]
.l3:
jnz .l3
ret
Func43:
.l0:
jnz .l0
.l1:
lea rax, [Func16]
.l2:
jmp short .l1
ret
Func44:
.l0:
jmp short .l0
.l1:
jmp short .l0
.l2:
je Func49.l1
ret
Func45:
.l0:
je Func52.l1
.l1:
je Func3.l1
.l2:
call Func34
.l3:
cmp byte [.l1], 0
jb Func41
.l4:
cmp byte [.l1], 0
jb Func36
ret
Func46:
.l0:
jnz .l2
.l1:
je Func33.l1
.l2:
lea rax, [Func14]
ret
Func47:
.l0:
jnz .l3
.l1:
call Func44
.l2:
loop .l3
.l3:
je Func48.l1
ret
Func48:
.l0:
cmp byte [.l2], 0
jb Func33
.l1:
mov ecx, dword [Func38.l0+6]
.l2:
loop .l2
.l3:
jmp short .l3
.l4:
loop .l0
ret
Func49:
.l0:
je Func9.l1
.l1:
lea rax, [Func31]
.l2:
call Func43
.l3:
je Func45.l1
ret
Func50:
.l0:
jnz .l2
.l1:
mov ecx, dword [Func24.l0+4]
.l2:
loop .l2
.l3:
lea rax, [Func12]
.l4:
jmp short .l3
ret
Func51:
.l0:
mov ecx, dword [Func9.l0+3]
.l1:
loop .l3
.l2:
jmp short .l0
.l3:
loop .l2
.l4:
je Func21.l1
ret
Func52:
.l0:
mov ecx, dword [Func32.l0+6]
.l1:
jnz .l4
.l2:
lea rax, [Func59]
.l3:
je Func33.l1
.l4:
mov ecx, dword [Func23.l0+6]
ret
Func53:
.l0:
dec ecx
jnz .l0
.l1:
jnz .l0
.l2:
mov ecx, dword [Func26.l0+6]
ret
Func54:
.l0:
dec ecx
jnz .l4
.l1:
je Func47.l1
.l2:
call Func38
.l3:
jnz .l1
.l4:
jmp short .l1
.l5:
dec ecx
jnz .l0
ret
Func55:
.l0:
loop .l5
.l1:
cmp byte [.l5], 0
jb Func17
.l2:
loop .l1
.l3:
jmp short .l4
.l4:
lea rax, [Func58]
.l5:
je Func43.l1
ret
Func56:
.l0:
loop .l1
.l1:
mov ecx, dword [Func1.l0+5]
.l2:
jmp short .l1
ret
Func57:
.l0:
loop .l4
.l1:
call Func46
.l2:
lea rax, [Func36]
.l3:
jnz .l5
.l4:
dec ecx
jnz .l5
.l5:
call Func21
ret
Func58:
.l0:
lea rax, [Func9]
.l1:
cmp byte [.l0], 0
jb Func59
.l2:
loop .l2
.l3:
mov ecx, dword [Func53.l0+4]
.l4:
loop .l3
ret
Func59:
.l0:
call Func3
.l1:
lea rax, [Func61]
.l2:
jnz .l0
ret
Func60:
.l0:
cmp byte [.l0], 0
jb Func38
.l1:
mov ecx, dword [Func8.l0+5]
.l2:
jmp short .l1
.l3:
lea rax, [Func48]
.l4:
cmp byte [.l1], 0
jb Func34
ret
Func61:
.l0:
mov ecx, dword [Func60.l0+2]
.l1:
mov ecx, dword [Func20.l0+2]
.l2:
je Func63.l1
.l3:
lea rax, [Func44]
.l4:
mov ecx, dword [Func36.l0+4]
ret
Func62:
.l0:
loop .l2
.l1:
loop .l0
.l2:
mov ecx, dword [Func14.l0+1]
.l3:
call Func45
.l4:
cmp byte [.l0], 0
jb Func57
ret
Func63:
.l0:
jmp short .l2
.l1:
lea rax, [Func45]
.l2:
dec ecx
jnz .l0
ret
Func64:
.l0:
dec ecx
jnz .l1
.l1:
cmp byte [.l3], 0
jb Func33
.l2:
mov ecx, dword [Func62.l0+5]
.l3:
call Func37
.l4:
call Func30
.l5:
cmp byte [.l0], 0
jb Func49
ret
Func65:
.l0:
mov ecx, dword [Func11.l0+5]
.l1:
loop .l0
.l2:
cmp byte [.l3], 0
jb Func9
.l3:
je Func38.l1
.l4:
cmp byte [.l2], 0
jb Func16
.l5:
lea rax, [Func52]
ret
Func66:
.l0:
mov ecx, dword [Func50.l0+0]
.l1:
loop .l2
.l2:
je Func25.l1
ret
Func67:
.l0:
lea rax, [Func23]
.l1:
cmp byte [.l1], 0
jb Func59
.l2:
lea rax, [Func5]
.l3:
jmp short .l3
ret
Func68:
.l0:
call Func49
.l1:
cmp byte [.l1], 0
jb Func61
.l2:
call Func74
.l3:
loop .l2
ret
Func69:
.l0:
loop .l1
.l1:
je Func7.l1
.l2:
dec ecx
jnz .l2
ret
Func70:
.l0:
loop .l1
.l1:
cmp byte [.l1], 0
jb Func46
.l2:
cmp byte [.l2], 0
jb Func75
ret
Func71:
.l0:
.l1:
ret
Func72:
.l0:
.l1:
ret
Func73:
.l0:
.l1:
ret
Func74:
.l0:
.l1:
ret
Func75:
.l0:
.l1:
ret
Func76:
.l0:
.l1:
ret
Func77:
.l0:
.l1:
ret
Func78:
.l0:
.l1:
ret
