; SIMD and memory operands for the assembler benchmark
Start:
vgatherdps ymm8, [rax+ymm0*4], ymm6
vpmovmskb eax, ymm4
pxor xmm14, xmm0
vaddps zmm15, zmm1, zmm4, {rn-sae}
pextrw word [r15-279], xmm12, 5
vgatherdps ymm7, [rax+ymm12*4], ymm9
vmovaps ymm8, [rel Table]
vmulpd zmm6 {k6}{z}, zmm17, [r12-466]
movd xmm15, dword [rsi+3397]
vpermq ymm9, [rsi-49], 0x46
vmovdqu ymm10, ymmword [rbx]
vaddps zmm19 {k2}, zmm11, dword [0x31633] {1to16}
vcmpps k4, zmm21, [r10+rcx*1], 6
vpaddq zmm31, zmm16, qword [r9+r9*2] {1to8}
vmovaps ymm5, [rel Table]
addps xmm9, [0x30f6e]
cvtsi2sd xmm15, qword [rdi+r10*8+0x1eb9]
vpmovmskb eax, ymm12
vpermq ymm15, [rdi+rdx*2], 0x97
vaddps zmm20, zmm1, zmm12, {rn-sae}
movd xmm10, dword [r10]
prefetcht0 byte [r10+r11*1]
Part0:
vmovdqu32 zmmword [r12] {k2}, zmm31
mov r15, qword [rdi+r11*2]
movq qword [r15+rsi*8+0x1d58], xmm10
movdqu xmmword ptr [rdx+r10*2+0x4a1], xmm13
paddd xmm12, [rdx+r9*1]
vbroadcastss ymm10, dword [rax+r10*8+0x34a]
vinserti128 ymm15, ymm15, xmmword [0x30c5a], 1
movd xmm7, dword [rdi+r10*2+0x649]
mulss xmm15, dword ptr [r13]
pshufb xmm12, [rbx+651]
vaddps zmm22, zmm1, zmm10, {rn-sae}
vpcmpeqb ymm9, ymm6, [r11+rdx*2]
mulss xmm4, dword ptr [rcx+rsi*8+0x1d92]
shufps xmm10, xmm4, 0x61
pextrw word [rsi+rsi*4+0xde], xmm13, 4
movdqu xmm12, xmmword [r15+rcx*8]
vpaddd ymm3, ymm13, [r13+rsi*4+0x1e03]
paddd xmm7, [rax-468]
mov dword ptr [r9-445], 892955457
prefetcht0 byte [rax+467]
vpaddq zmm16, zmm1, qword [r10] {1to8}
vinserti128 ymm5, ymm14, xmmword [0x33376], 1
Part1:
vpaddq zmm28, zmm26, qword [rbx+2983] {1to8}
paddd xmm5, [rax-326]
movdqu xmm2, xmmword [rbx+rdx*4]
movdqu xmmword ptr [r11+r10*8+0x1123], xmm12
mulss xmm1, dword ptr [r10-13]
mov dword ptr [r12], 1851845260
vfmadd231ps ymm8, ymm3, [r8+1090]
paddd xmm3, [r12+r10*8+0x426]
vaddps zmm23, zmm22, zmm26, {rn-sae}
paddd xmm1, [r11-101]
vpaddq zmm0, zmm23, qword [rcx+r10*4+0x1514] {1to8}
addps xmm5, [r10+rdx*4]
vmovdqa ymmword ptr [rax], ymm2
pinsrb xmm0, byte [r10+r11*2], 4
pinsrb xmm4, byte [rdx], 3
vbroadcastss ymm1, dword [r14+194]
vaddps zmm2, zmm21, zmm26, {rn-sae}
pshufb xmm7, [rsi+3271]
vpaddd ymm3, ymm10, [rcx]
cvtsi2sd xmm11, qword [0x30ccd]
movups [rdx+3759], xmm4
cvtsi2sd xmm11, qword [0x32730]
Part2:
mulss xmm10, dword ptr [0x33893]
vpscatterdd [rdi+zmm4*4] {k2}, zmm30
cvtsi2sd xmm9, qword [r8-263]
vbroadcastss ymm0, dword [rbx+rsi*2+0x16c1]
vpternlogd zmm30, zmm31, [r11+2353], 0x9d
pshufb xmm15, [0x31bd3]
addps xmm4, [rcx]
movdqu xmm9, xmmword [r8+rsi*8+0x15be]
cvtsi2sd xmm1, qword [r14+2153]
movaps xmm3, [r9+1856]
pshufb xmm0, [r11+r9*4]
pextrw word [r13+rsi*2+0xde6], xmm8, 6
vpermq ymm9, [r9+r9*2], 0x28
vpermq ymm13, [rdx+2800], 0x18
add rbx, qword ptr fs:[r8+r11*4]
addps xmm14, [r12+rsi*4+0xda8]
vpternlogd zmm4, zmm25, [0x320ef], 0x8b
vaddps zmm22 {k7}, zmm24, dword [rdx+r9*1] {1to16}
pshufb xmm12, [0x31c8c]
movdqu xmm0, xmmword [r10+rsi*8+0xdf7]
addps xmm1, [r13+rsi*2+0x1ced]
movups [r14+rdx*8], xmm10
Part3:
vaddps zmm21, zmm27, zmm1, {rn-sae}
vpmovmskb eax, ymm10
vpaddq zmm30, zmm27, qword [rbx+583] {1to8}
mov rbx, qword [0x303da]
mov dword ptr [rbx+885], 415344647
movdqu xmm13, xmmword [r15+r10*8+0x1a97]
movss xmm7, [Table + 8]
vpbroadcastb xmm3, byte [r14+r11*2]
vcmpps k4, zmm12, [rdx+3813], 24
vinserti128 ymm11, ymm8, xmmword [rbx], 1
movups [r8], xmm3
vaddps zmm17, zmm26, zmm3, {rn-sae}
vaddps zmm4 {k7}, zmm19, dword [r15] {1to16}
paddd xmm14, [0x31e05]
vgatherdps ymm2, [rax+ymm14*4], ymm13
add rcx, qword ptr fs:[rsi-10]
movdqu xmmword ptr [0x31363], xmm14
paddd xmm2, [0x30a70]
movd xmm15, dword [r14+r9*4]
mov r8, qword [0x33917]
vmulpd zmm29 {k7}{z}, zmm31, [rcx+r10*4+0x30b]
mulss xmm15, dword ptr [0x315dd]
Part4:
vpmovmskb eax, ymm7
vfmadd231ps ymm10, ymm0, [0x31352]
lea r15, [rax]
vaddps zmm23 {k2}, zmm20, dword [r9] {1to16}
movss xmm8, [Table + 32]
vcmpps k6, zmm10, [rdi], 11
addps xmm12, [r12+r9*4]
vmovdqa ymmword ptr [rbx-8], ymm6
vmovdqu32 zmmword [0x329b2] {k2}, zmm16
movdqu xmmword ptr [r14+r9*8], xmm8
lea r14, [r12]
movdqu xmmword ptr [rbx+r10*8+0x1a74], xmm4
prefetcht0 byte [rcx+2173]
prefetcht0 byte [r10]
vpaddd ymm5, ymm13, [r9]
vinserti128 ymm1, ymm14, xmmword [rbx+rcx*2], 1
vpaddd ymm3, ymm14, [r10]
vaddps zmm28 {k7}, zmm0, dword [0x31d01] {1to16}
pxor xmm10, xmm4
addps xmm2, [rbx+507]
movdqu xmmword ptr [rdx-494], xmm8
movdqu xmmword ptr [0x30f0d], xmm2
Part5:
pxor xmm7, xmm9
movaps xmm12, [r15+r10*4+0xe8c]
vaddps zmm15, zmm30, zmm2, {rn-sae}
vaddps zmm8 {k3}, zmm16, dword [r9] {1to16}
mulss xmm9, dword ptr [rdx]
pshufb xmm5, [rdx-426]
lea r13, [r9+962]
vaddps zmm24 {k4}, zmm1, dword [r11-245] {1to16}
vmovaps ymm5, [rel Table]
vaddps zmm2 {k7}, zmm21, dword [r13-55] {1to16}
vaddps zmm8 {k1}, zmm19, dword [0x31ee6] {1to16}
mov dword ptr [r13], 1732324416
movaps xmm1, [r10-442]
addps xmm4, [r11+3426]
vpermq ymm8, [rcx], 0xaf
add rax, qword ptr fs:[r13-484]
movq qword [rdi+272], xmm11
shufps xmm14, xmm6, 0xc2
pextrw word [r9+r9*4], xmm0, 0
vpbroadcastb xmm15, byte [r12]
vbroadcastss ymm9, dword [rbx+984]
movss xmm12, [Table + 12]
Part6:
vpbroadcastb xmm12, byte [r12+r11*8]
movss xmm15, [Table + 44]
vfmadd231ps ymm15, ymm3, [0x33ab9]
vcmpps k2, zmm4, [0x338ef], 16
addps xmm6, [rax-262]
vaddps zmm7, zmm20, [r11+rsi*4+0x107]
vpermq ymm7, [r15-180], 0xd8
prefetcht0 byte [r10+2252]
vmovaps ymm12, [rel Table]
add rdi, qword ptr fs:[rsi+3300]
movaps xmm15, [r14+r10*4+0x156c]
vgatherdps ymm9, [rax+ymm1*4], ymm0
vpternlogd zmm7, zmm1, [r11+r9*4], 0xd4
pshufb xmm10, [0x323c7]
addps xmm11, [0x30fb9]
pshufb xmm10, [0x33d88]
lea r14, [rcx]
vpmovmskb eax, ymm6
vcmpps k5, zmm18, [0x30417], 7
movaps xmm14, [r8+rcx*4]
pextrw word [rcx+375], xmm8, 4
vaddps zmm22, zmm12, zmm20, {rn-sae}
Part7:
vpaddq zmm2, zmm11, qword [rax+r9*8] {1to8}
vpermq ymm6, [rcx], 0x8a
cvtsi2sd xmm1, qword [r11-323]
movq qword [r11], xmm4
pextrw word [rdx+r11*4], xmm7, 4
vfmadd231ps ymm8, ymm2, [r9+r10*4+0x268]
vaddps zmm6 {k2}, zmm31, dword [rcx+rsi*8+0x16ad] {1to16}
vmovaps ymm2, [rel Table]
pxor xmm11, xmm10
pextrw word [r9+3697], xmm15, 5
vpaddq zmm8, zmm9, qword [0x328be] {1to8}
vaddps zmm29, zmm9, [rdx+rsi*8+0x1618]
vcmpps k1, zmm9, [rdx], 10
vaddps zmm2, zmm23, [r13+rsi*8+0xd28]
movaps xmm7, [r9+rdx*2]
vpcmpeqb ymm10, ymm6, [r15+rsi*8+0xa47]
vmovdqu32 zmmword [rsi+610] {k3}, zmm7
vpermq ymm12, [r11-257], 0x5f
vaddps zmm27, zmm29, [rdi]
vaddps zmm11, zmm20, zmm30, {rn-sae}
vinserti128 ymm5, ymm5, xmmword [rbx+r11*8], 1
vfmadd231ps ymm5, ymm2, [r8+rcx*1]
Part8:
vpscatterdd [rdi+zmm14*4] {k1}, zmm20
vpaddd ymm14, ymm15, [r11]
add r11, qword ptr fs:[0x33c58]
vpgatherdd zmm12 {k6}, [rbx+zmm26*4+64]
lea rcx, [r8-310]
vmovdqu ymm1, ymmword [rcx]
shufps xmm11, xmm14, 0x2b
vgatherdps ymm3, [rax+ymm9*4], ymm2
mov r15, qword [r15+rsi*2+0x36c]
vmovaps ymm12, [rel Table]
pshufb xmm10, [r11-438]
add rdi, qword ptr fs:[r8-254]
vmulpd zmm11 {k3}{z}, zmm26, [rbx-364]
vinserti128 ymm8, ymm6, xmmword [rbx+872], 1
pshufb xmm1, [r15+rsi*4+0x938]
movss xmm0, [Table + 4]
movq qword [r11+1607], xmm6
vpcmpeqb ymm13, ymm8, [rdx]
vpaddq zmm27, zmm23, qword [r10] {1to8}
vpermq ymm14, [r15+3148], 0x7a
movdqu xmm6, xmmword [r12+2562]
movdqu xmm9, xmmword [r14+r10*8+0x297]
Part9:
vgatherdps ymm10, [rax+ymm12*4], ymm7
movaps xmm5, [r9+3923]
pinsrb xmm14, byte [rsi], 15
pxor xmm7, xmm4
movd xmm7, dword [0x30bf8]
movaps xmm13, [0x329de]
vpbroadcastb xmm3, byte [0x332cb]
vaddps zmm28, zmm29, [r14+rdx*2]
vpternlogd zmm9, zmm17, [r11+r9*4], 0x2c
lea r14, [r8-485]
vpermq ymm1, [rcx-182], 0x0
paddd xmm6, [rcx+rcx*4]
movdqu xmm5, xmmword [r12]
vpscatterdd [rdi+zmm8*4] {k1}, zmm14
movq qword [rsi-62], xmm5
movups [r11+rsi*4+0x1a1b], xmm11
vfmadd231ps ymm9, ymm2, [rax-200]
vpermq ymm11, [r15+r10*2+0x297], 0x5d
vpermq ymm1, [rdi+r11*2], 0xb6
pinsrb xmm0, byte [0x32e63], 13
mov dword ptr [r14], 501457490
pshufb xmm11, [rsi+1571]
Part10:
paddd xmm1, [r14]
vcmpps k3, zmm11, [r14+rsi*4+0xd3a], 10
vmovdqu8 zmm26 {k2}{z}, [0x338b1]
mov dword ptr [0x30705], 1289133806
movss xmm10, [Table + 52]
ret
Table:
.dd 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16
