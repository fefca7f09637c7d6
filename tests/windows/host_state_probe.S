// CallWithSentinels(entry, a, b): calls entry(a, b) (an EventEntry) with known values in every
// Microsoft x64 callee-saved register and returns a mask of those that came back changed:
// 1 rbx, 2 rbp, 4 rsi, 8 rdi, 16 r12-r15, 32 rsp, 64 xmm6-xmm15.
#include "sentinel_checks.inc"

  .intel_syntax noprefix
  .text
  .globl CallWithSentinels
CallWithSentinels:
  push rbp
  push rbx
  push rsi
  push rdi
  push r12
  push r13
  push r14
  push r15
  sub rsp, 200  // home space, ten xmm registers, alignment
  movaps [rsp + 32], xmm6
  movaps [rsp + 48], xmm7
  movaps [rsp + 64], xmm8
  movaps [rsp + 80], xmm9
  movaps [rsp + 96], xmm10
  movaps [rsp + 112], xmm11
  movaps [rsp + 128], xmm12
  movaps [rsp + 144], xmm13
  movaps [rsp + 160], xmm14
  movaps [rsp + 176], xmm15
  mov [rip + probeRsp], rsp
  mov rax, rcx
  mov ecx, edx
  mov edx, r8d
  movabs rbx, 0x1111111111111111
  movabs rbp, 0x2222222222222222
  movabs rsi, 0x3333333333333333
  movabs rdi, 0x4444444444444444
  movabs r12, 0x5555555555555555
  mov r13, r12
  mov r14, r12
  mov r15, r12
  movq xmm6, rbx
  movdqa xmm7, xmm6
  movdqa xmm8, xmm6
  movdqa xmm9, xmm6
  movdqa xmm10, xmm6
  movdqa xmm11, xmm6
  movdqa xmm12, xmm6
  movdqa xmm13, xmm6
  movdqa xmm14, xmm6
  movdqa xmm15, xmm6
  call rax
  xor eax, eax
  CHECK_SENTINEL rbx, 0x1111111111111111, 1
  CHECK_SENTINEL rbp, 0x2222222222222222, 2
  CHECK_SENTINEL rsi, 0x3333333333333333, 4
  CHECK_SENTINEL rdi, 0x4444444444444444, 8
  movabs rcx, 0x5555555555555555
  cmp r12, rcx
  jne 2f
  cmp r13, rcx
  jne 2f
  cmp r14, rcx
  jne 2f
  cmp r15, rcx
  je 1f
2:
  or eax, 16
1:
  CHECK_STACK_POINTER 32
  mov rsp, [rip + probeRsp]
  movabs rcx, 0x1111111111111111
  movq xmm0, rcx
  .irp reg, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
  movdqa xmm1, \reg
  pcmpeqq xmm1, xmm0
  movmskpd ecx, xmm1
  cmp ecx, 3
  je 1f
  or eax, 64
1:
  .endr
  movaps xmm6, [rsp + 32]
  movaps xmm7, [rsp + 48]
  movaps xmm8, [rsp + 64]
  movaps xmm9, [rsp + 80]
  movaps xmm10, [rsp + 96]
  movaps xmm11, [rsp + 112]
  movaps xmm12, [rsp + 128]
  movaps xmm13, [rsp + 144]
  movaps xmm14, [rsp + 160]
  movaps xmm15, [rsp + 176]
  add rsp, 200
  pop r15
  pop r14
  pop r13
  pop r12
  pop rdi
  pop rsi
  pop rbx
  pop rbp
  ret

  .bss
  .balign 8
probeRsp:
  .zero 8
