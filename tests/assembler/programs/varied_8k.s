; varied instructions for the assembler benchmark
L0:
shl rcx, 26
sub rsp, 24 ; keep the stack aligned
add ebx, 74
mov byte ptr [rax*4+0x30100], 0x6d
add ebx, 22
movdqu xmm2, xmmword [rdx]
test r8b, 1
add r11d, -137
jmp L37
add r11d, 99
vaddps xmm1, xmm7, xmm1
test cl, 1
L1:
imul r8d, ecx, 70
mov byte ptr [rcx*4+0x30100], 0x5c
mov byte ptr [rdx+rcx*1+30], 0x69
pop r12
test r8b, 1
shl r9, 38
push rdi
imul edx, ecx, 90
jmp L5
inc qword [rbx*4+0x30100]
shl r13, 29
imul r11d, ebx, 16
L2:
xor r8d, ecx
shl rcx, 60
pop r8
add ebx, 191
test dil, 1
shl r13, 23
mov r9, 0x2374c9df6a
mov esi, dword [r9]
add esi, 131
inc qword [r9+r10*4+11]
push rdi
cmp bl, 126
L3:
add edx, 193
imul ecx, edx, 51
vaddps xmm15, xmm2, xmm5
push r8
test sil, 1
lea r15, [rbx*4+0x30100]
movdqu xmm11, xmmword [r8+1108]
mov ecx, dword [rcx+1783]
mov r9, r15
inc qword [rcx+r9*1+74]
movdqu xmm11, xmmword [rdi+4094]
mov r12, 0xe90dd27a65
L4:
ret
test r8b, 1
vaddps xmm12, xmm12, xmm3
pop r12
vaddps xmm1, xmm6, xmm2
ja L10
mov byte ptr [rax*4+0x30100], 0x34
mov r11, rcx
test bl, 1
movzx r11d, byte [rax]
jb L9
sub rsp, 24 ; keep the stack aligned
L5:
call [0x30030]
movzx r11d, byte [0x30fb9]
mov byte ptr [0x33d7d], 0xf7
imul ebx, ecx, 14
shl r13, 17
pop r15
cmp al, 52
xor edi, ecx
test al, 1
xor esi, ebx
call [0x30030]
xor edi, ecx
L6:
movzx edx, byte [rdi+1470]
jmp L25
jmp L12
xor r9d, edi
mov rax, r14
call [0x30030]
pop rsi
jg L28
movzx edi, byte [rbx+708]
jmp L30
jg L13
pop r11
L7:
mov r15, 0xf5007d1034
sub rsp, 24 ; keep the stack aligned
movzx ebx, byte [0x31983]
pop rcx
movdqu xmm10, xmmword [0x33b48]
vaddps xmm2, xmm5, xmm5
lea rax, [rbx*4+0x30100]
sub rsp, 24 ; keep the stack aligned
lea r11, [r9+rdx*2+10]
mov r14, r13
sub rsp, 24 ; keep the stack aligned
mov byte ptr [0x318ef], 0x6c
L8:
mov rsi, rdx
imul r10d, edx, 98
inc qword [rdi+r10*2+31]
movzx r9d, byte [rax*4+0x30100]
test cl, 1
xor r10d, eax
push r14
cmp al, 38
cmp cl, 121
mov r13, 0xa60fcf31ca
ret
xor r10d, r10d
L9:
pop r14
mov byte ptr [rax+1439], 0x8d
add ebx, 59
push r10
mov r14, rbx
push rdi
mov r10, 0xe746f5a1b4
xor r10d, r9d
xor edx, r10d
call [0x30030]
test dl, 1
push rcx
L10:
movdqu xmm3, xmmword [0x32872]
mov edx, dword [r8]
jl L7
lea r13, [rdi+1945]
lea r9, [rdx]
vaddps xmm15, xmm5, xmm7
cmp r8b, 103
shl r8, 13
movzx edi, byte [rbx+rcx*4+234]
push r13
mov r8, rdi
xor r11d, esi
L11:
xor ebx, ebx
jmp L6
mov esi, dword [rsi]
cmp sil, 33
movdqu xmm8, xmmword [r8+4089]
inc qword [r9+rcx*4+29]
cmp r8b, 18
call [0x30030]
mov r12, rbx
call [0x30030]
mov r11d, dword [rdx]
call [0x30030]
L12:
mov byte ptr [r9], 0xad
test r8b, 1
call [0x30030]
mov rcx, 0x7ab5a432cf
mov byte ptr [rcx+rcx*2+103], 0x9f
sub rsp, 24 ; keep the stack aligned
imul r10d, edx, 38
push r10
ret
cmp sil, 88
mov rsi, rax
mov rax, r13
L13:
xor r10d, edx
xor r9d, edx
push rbx
ret
sub rsp, 24 ; keep the stack aligned
movdqu xmm15, xmmword [rbx*4+0x30100]
jnz L21
jz L25
movzx eax, byte [rcx]
mov esi, dword [r8+325]
mov r8d, dword [rax*4+0x30100]
imul eax, r9d, 24
L14:
cmp sil, 114
mov rsi, rdi
shl r10, 21
jmp L2
imul edx, edi, 24
mov rdi, r8
mov r9d, dword [rcx*4+0x30100]
jnz L32
mov rbx, rsi
mov ecx, dword [rax*4+0x30100]
vaddps xmm0, xmm9, xmm9
sub rsp, 24 ; keep the stack aligned
L15:
jmp L5
inc qword [rbx*4+0x30100]
shl r13, 32
lea rsi, [rcx]
xor r8d, r10d
lea r10, [rcx*4+0x30100]
ret
sub rsp, 24 ; keep the stack aligned
jmp L5
mov rax, rcx
sub rsp, 24 ; keep the stack aligned
movzx ebx, byte [0x3067f]
L16:
sub rsp, 24 ; keep the stack aligned
mov r12, r10
ret
jmp L31
call [0x30030]
mov r9, r14
mov r10d, dword [rax*4+0x30100]
pop rsi
mov esi, dword [rdx+1762]
sub rsp, 24 ; keep the stack aligned
push r9
vaddps xmm2, xmm15, xmm9
L17:
add r11d, 123
sub rsp, 24 ; keep the stack aligned
jne L38
lea rdi, [rsi+rdx*1+246]
add r9d, -63
ret
mov byte ptr [0x3253a], 0x92
push r9
push r14
mov byte ptr [rdx+rcx*8+8], 0x94
push rbx
xor r9d, esi
L18:
vaddps xmm6, xmm6, xmm2
inc qword [rbx+2016]
movzx ecx, byte [rsi]
movzx edx, byte [0x33271]
mov rcx, rax
pop r12
push r8
imul ecx, r8d, 45
vaddps xmm10, xmm3, xmm10
mov rdi, r14
shl r15, 26
mov byte ptr [rdx], 0x94
L19:
call [0x30030]
movzx ebx, byte [0x309c7]
movzx r8d, byte [rsi]
call [0x30030]
mov byte ptr [rax+rdx*2+136], 0xdf
xor edi, edx
movzx r8d, byte [0x31a0a]
mov eax, dword [0x311bc]
sub rsp, 24 ; keep the stack aligned
imul r9d, eax, 71
lea rcx, [0x32bfd]
imul esi, esi, 95
L20:
sub rsp, 24 ; keep the stack aligned
call [0x30030]
vaddps xmm7, xmm9, xmm15
test r8b, 1
mov byte ptr [rcx+487], 0x6a
xor r9d, r10d
jmp L28
shl r14, 29
movdqu xmm4, xmmword [rdx+615]
cmp dil, 23
shl rdx, 24
call [0x30030]
L21:
inc qword [rdx]
movdqu xmm12, xmmword [rax*4+0x30100]
vaddps xmm8, xmm10, xmm1
pop rsi
inc qword [rdi+3995]
xor edx, ebx
call [0x30030]
jmp L24
vaddps xmm14, xmm13, xmm9
mov rcx, rax
movdqu xmm15, xmmword [r9]
mov r8d, dword [0x31fcd]
L22:
mov byte ptr [rdx+1117], 0x37
sub rsp, 24 ; keep the stack aligned
push rbx
test al, 1
mov r14, rcx
jmp L36
add esi, -135
sub rsp, 24 ; keep the stack aligned
call [0x30030]
xor r8d, ebx
mov byte ptr [rbx+rdx*8+133], 0x72
mov rax, 0x8e75efd233
L23:
shl r12, 54
jmp L30
xor edx, r10d
jmp L1
movdqu xmm9, xmmword [rax]
ja L26
mov esi, dword [0x32f63]
jmp L31
add edi, 167
movdqu xmm11, xmmword [r8+-73]
imul r10d, ebx, 27
pop rdx
L24:
imul edx, edx, 60
jmp L16
imul ebx, r11d, 64
mov rcx, 0x72e57f7691
pop r8
ret
add r11d, -126
vaddps xmm1, xmm6, xmm0
mov rcx, 0x1a6a56aac3
add ecx, 1
push r13
shl r13, 8
L25:
mov ecx, dword [rdi+1391]
sub rsp, 24 ; keep the stack aligned
xor r9d, eax
imul r8d, edi, 43
push rcx
mov byte ptr [rax], 0x8f
mov edi, dword [r8]
test dl, 1
vaddps xmm11, xmm9, xmm13
mov eax, dword [r9+2925]
test r9b, 1
jg L23
L26:
pop rax
sub rsp, 24 ; keep the stack aligned
movdqu xmm7, xmmword [r8]
vaddps xmm1, xmm14, xmm2
add esi, -101
mov r11d, dword [rdi+r9*4+22]
call [0x30030]
shl rsi, 20
mov r13, r14
mov r14, 0x21f178d77f
mov r15, rdx
mov byte ptr [0x33179], 0x80
L27:
movdqu xmm15, xmmword [0x3176a]
mov r14, r13
imul ecx, r11d, 31
shl r15, 21
push rdi
mov rbx, 0x65830ae19e
vaddps xmm5, xmm7, xmm13
mov eax, dword [rcx*4+0x30100]
shl rcx, 28
mov byte ptr [rbx+rcx*2+49], 0xd7
pop r13
push rcx
L28:
jmp L8
movdqu xmm14, xmmword [rcx*4+0x30100]
mov byte ptr [rsi+r9*4+190], 0x82
call [0x30030]
ja L15
cmp dl, 60
lea rsi, [rdx+rcx*8+128]
jmp L32
xor edx, ebx
sub rsp, 24 ; keep the stack aligned
push rax
mov byte ptr [0x31d95], 0xe5
L29:
movzx eax, byte [rsi+848]
add edx, 107
inc qword [rdx]
movzx r10d, byte [0x32145]
ret
mov rbx, r12
mov r13, 0xb39eb4e92e
je L23
shl rcx, 3
jl L2
mov r13, 0xd153c69b0a
ret
L30:
movzx ecx, byte [rsi]
je L31
test r9b, 1
mov r8d, dword [0x313c8]
sub rsp, 24 ; keep the stack aligned
test bl, 1
sub rsp, 24 ; keep the stack aligned
cmp r8b, 69
movdqu xmm9, xmmword [0x30692]
imul r11d, edi, 54
movdqu xmm0, xmmword [rdi+3072]
vaddps xmm6, xmm0, xmm13
L31:
cmp r8b, 29
mov r8d, dword [0x314ce]
lea rax, [rax*4+0x30100]
sub rsp, 24 ; keep the stack aligned
vaddps xmm2, xmm11, xmm5
lea rdi, [rsi+1279]
mov ebx, dword [0x31942]
imul ecx, eax, 62
shl rax, 39
sub rsp, 24 ; keep the stack aligned
vaddps xmm2, xmm5, xmm7
mov r8, 0x5d791397a3
L32:
inc qword [rdx]
vaddps xmm5, xmm12, xmm11
mov byte ptr [rcx+1449], 0x15
test al, 1
ret
shl rbx, 25
mov r9, 0x9d6b89d463
inc qword [0x331d1]
ret
movzx r9d, byte [r9+63]
mov r11, r9
push rdx
L33:
push r14
mov r14, 0xead1a80888
cmp r9b, 102
mov byte ptr [rbx+2809], 0xdc
movzx ebx, byte [rcx*4+0x30100]
ret
add eax, 125
lea rbx, [rax*4+0x30100]
add r10d, -7
sub rsp, 24 ; keep the stack aligned
lea rax, [rcx*4+0x30100]
mov byte ptr [rdx+3901], 0x93
L34:
cmp dl, 16
movzx r11d, byte [rsi+2524]
mov rsi, 0x4974d6d11f
call [0x30030]
xor r9d, edx
inc qword [rcx*4+0x30100]
jmp L20
movzx eax, byte [rdx+3177]
cmp sil, 83
vaddps xmm5, xmm8, xmm3
xor eax, edi
push r10
L35:
xor r11d, ebx
call [0x30030]
test r8b, 1
movzx esi, byte [r8+rdx*4+169]
mov r9d, dword [rdx+267]
imul r10d, esi, 40
sub rsp, 24 ; keep the stack aligned
inc qword [rdi]
add edx, -124
imul r11d, r8d, 54
xor edi, eax
lea r9, [rcx*4+0x30100]
L36:
add eax, -173
mov r11, rdi
imul ebx, r10d, 46
L37: nop
L38: nop
L39: nop
