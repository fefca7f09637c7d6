// The first instructions of the trap handler. Guest code may leave AC set (glibc's own misaligned
// accesses would then raise SIGBUS inside the handler) or point FS at anything (thread-local
// storage, errno included, would be lost); both are put right before any C++ runs, and the
// system-call gate of the main thread is opened.
  .intel_syntax noprefix
  .text
  .globl ZunoTrapEntry
  .type ZunoTrapEntry, @function
ZunoTrapEntry:
  endbr64
  pushfq
  and dword ptr [rsp], ~0x40000
  popfq
  // Only the main thread runs on this alternate stack; other threads keep their own FS base.
  cmp rsp, [rip + zunoTrapStackLow]
  jb 1f
  cmp rsp, [rip + zunoTrapStackHigh]
  jae 1f
  // Host code runs here, system calls included (the handler's return is one): the gate opens,
  // and the guest call under way is marked as one whose signal state the host checks after it.
  mov byte ptr [rip + zunoSyscallGate], 0
  mov byte ptr [rip + zunoGuestSyscalled], 1
  cmp byte ptr [rip + zunoTrapFsRepair], 0
  je 1f
  mov rax, [rip + zunoTrapFsBase]
  wrfsbase rax
1:
  jmp ZunoTrapDispatch
  .size ZunoTrapEntry, . - ZunoTrapEntry

  .section .note.GNU-stack, "", @progbits
