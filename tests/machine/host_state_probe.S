// CallWithSentinels(entry, a, b): calls entry(a, b) (an EventEntry) with known values in every
// System V callee-saved register and returns a mask of those that came back changed:
// 1 rbx, 2 rbp, 4 r12, 8 r13, 16 r14, 32 r15, 64 rsp.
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
  movabs rcx, 0x1111111111111111
  cmp rbx, rcx
  je 1f
  or eax, 1
1:
  movabs rcx, 0x2222222222222222
  cmp rbp, rcx
  je 1f
  or eax, 2
1:
  movabs rcx, 0x3333333333333333
  cmp r12, rcx
  je 1f
  or eax, 4
1:
  movabs rcx, 0x4444444444444444
  cmp r13, rcx
  je 1f
  or eax, 8
1:
  movabs rcx, 0x5555555555555555
  cmp r14, rcx
  je 1f
  or eax, 16
1:
  movabs rcx, 0x6666666666666666
  cmp r15, rcx
  je 1f
  or eax, 32
1:
  cmp rsp, [rip + probeRsp]
  je 1f
  or eax, 64
1:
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
