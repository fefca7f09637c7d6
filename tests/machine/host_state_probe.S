// CallWithSentinels(entry, a, b): calls entry(a, b) (an EventEntry) with known values in every
// System V callee-saved register and returns a mask of those that came back changed:
// 1 rbx, 2 rbp, 4 r12, 8 r13, 16 r14, 32 r15, 64 rsp.
#include "sentinel_checks.inc"

  .intel_syntax noprefix
  .text
  .globl CallWithSentinels
  .type CallWithSentinels, @function
CallWithSentinels:
  push rbp
  push rbx
  push r12
  push r13
  push r14
  push r15
  sub rsp, 8
  mov [rip + probeRsp], rsp
  mov rax, rdi
  mov edi, esi
  mov esi, edx
  movabs rbx, 0x1111111111111111
  movabs rbp, 0x2222222222222222
  movabs r12, 0x3333333333333333
  movabs r13, 0x4444444444444444
  movabs r14, 0x5555555555555555
  movabs r15, 0x6666666666666666
  call rax
  xor eax, eax
  CHECK_SENTINEL rbx, 0x1111111111111111, 1
  CHECK_SENTINEL rbp, 0x2222222222222222, 2
  CHECK_SENTINEL r12, 0x3333333333333333, 4
  CHECK_SENTINEL r13, 0x4444444444444444, 8
  CHECK_SENTINEL r14, 0x5555555555555555, 16
  CHECK_SENTINEL r15, 0x6666666666666666, 32
  CHECK_STACK_POINTER 64
  mov rsp, [rip + probeRsp]
  add rsp, 8
  pop r15
  pop r14
  pop r13
  pop r12
  pop rbx
  pop rbp
  ret
  .size CallWithSentinels, . - CallWithSentinels

  .bss
  .balign 8
probeRsp:
  .zero 8

  .section .note.GNU-stack, "", @progbits
