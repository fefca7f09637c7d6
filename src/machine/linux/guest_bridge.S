// The guest boundary. The host is System V, guest code is Microsoft x64: this file enters guest
// code with exactly the convention's entry state, on a stack of its own, and gives guest code the
// thunks of its host calls (blit, ToggleFullscreen). It never trusts what guest code leaves behind: the host's
// stack pointer, callee-saved registers, flags, MXCSR, x87 control word and FS base are put back
// here, also when a call is ended by a fault or the watchdog (ZunoGuestRecover). The steps both
// hosts take alike are macros in machine/guest_bridge_steps.inc.

// The entry routine's frame below the six pushed registers; hostRsp points at it.
#define ENTRY_SCRATCH 0
#define ENTRY_FRAME 8

// A thunk's frame, just below the entry routine's on the host stack.
#define THUNK_GUEST_RSP 0
#define THUNK_RSI 8
#define THUNK_RDI 16
#define THUNK_FLAGS 24
#define THUNK_MXCSR 32
#define THUNK_FCW 36
#define THUNK_FS 40
#define THUNK_TARGET 48
#define THUNK_XMM 64
#define THUNK_FRAME 224

#include "machine/guest_bridge_steps.inc"

// While guest code runs, the main thread's system calls trap (see platform/guest_signals.h):
// the first one guest code makes marks the call, so that the host repairs its signal state after
// it. Host code, thunks and handlers included, runs with the gate open.
.macro TRAP_GUEST_SYSCALLS
  mov byte ptr [rip + zunoSyscallGate], 1
.endm
.macro ALLOW_HOST_SYSCALLS
  mov byte ptr [rip + zunoSyscallGate], 0
.endm

  .intel_syntax noprefix

// A word of the host's own thread-local data, changed after each call through its real address
// and then read through FS: a copy of the host's thread block (which reads the same as the host's
// when nothing changes it) still holds the old value.
  .section .tbss, "awT", @nobits
  .balign 8
  .type zunoFsToken, @object
  .size zunoFsToken, 8
zunoFsToken:
  .zero 8

  .text

// Second-level entries (System V: edi = a, esi = b): the event code and value, then the guest.
.macro SECOND_LEVEL name, code, value
  .globl \name
  .type \name, @function
\name:
  endbr64
  .ifc \value, Argument
  mov esi, edi
  .else
  mov esi, \value
  .endif
  mov edi, \code
  jmp ZunoEnterGuest
  .size \name, . - \name
.endm

  SECOND_LEVEL_ENTRIES

// ZunoEnterGuest(edi = event code, esi = value). Returns at once while events are held or when a
// guest call is already running (a nested entry from inside blit).
  .type ZunoEnterGuest, @function
ZunoEnterGuest:
  // Two byte loads, not one of both: the last call's byte store of the state cannot be
  // forwarded to a wider load, which then waits for it to reach the cache (2 ns a call).
  cmp byte ptr CONTROL(CONTROL_HOLD), 0
  jne 9f
  cmp byte ptr CONTROL(CONTROL_STATE), GUEST_IDLE
  jne 9f
  push rbp
  push rbx
  push r12
  push r13
  push r14
  push r15
  sub rsp, ENTRY_FRAME
  mov CONTROL(CONTROL_HOST_RSP), rsp
  mov CONTROL(CONTROL_EVENT_CODE), edi
  mov CONTROL(CONTROL_EVENT_VALUE), esi
  mov ecx, edi  // 32-bit moves: the upper halves of RCX and RDX are zero
  mov edx, esi
  CALL_GUEST
  REPAIR_FLAGS_AND_CONTROL_WORDS
  emms  // an empty x87 stack for the host, whatever MMX or x87 code left
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je FsFixed
  // Cheaper than rdfsbase, which costs more than the rest of the check.
  mov rcx, CONTROL(CONTROL_HOST_FS)
  inc qword ptr [rcx + zunoFsToken@tpoff]
  mov rcx, [rcx + zunoFsToken@tpoff]
  .globl ZunoFsProbe
ZunoFsProbe:
  cmp rcx, qword ptr fs:[zunoFsToken@tpoff]
  jne FixFs
FsFixed:
  cmp byte ptr [rip + zunoGuestSyscalled], 0
  jne RepairAfterSyscalls
SignalsFixed:
  test eax, eax
  jnz ReportStop
LeaveEntry:
  add rsp, ENTRY_FRAME
  pop r15
  pop r14
  pop r13
  pop r12
  pop rbx
  pop rbp
9:
  ret
ReportStop:
  mov rbx, rsp
  and rsp, -16
  call ZunoReportGuestStop
  mov rsp, rbx
  jmp LeaveEntry
RepairAfterSyscalls:  // eax (the call's end) kept in r12, which LeaveEntry restores
  mov r12d, eax
  mov rbx, rsp
  and rsp, -16
  call ZunoRepairAfterGuestSyscalls
  mov rsp, rbx
  mov eax, r12d
  jmp SignalsFixed
  FIX_FCW
FixFs:
  mov rcx, CONTROL(CONTROL_HOST_FS)
  wrfsbase rcx
  jmp FsFixed
  .size ZunoEnterGuest, . - ZunoEnterGuest

// Where a call ended by a fault or the watchdog resumes: rsp = hostRsp, eax nonzero.
  .globl ZunoGuestRecover
  .type ZunoGuestRecover, @function
ZunoGuestRecover:
  END_STOPPED_CALL
  .size ZunoGuestRecover, . - ZunoGuestRecover

// The thunks behind 0x30030 and 0x30038. Guest code calls them with no home space, so they write
// nothing on the guest stack: they move to the host stack below the entry routine's frame, keep
// what the Microsoft convention preserves (RSI, RDI, XMM6-XMM15, MXCSR, x87 control word, DF) and
// give the C++ function the host's flags, MXCSR, x87 control word and FS base.
  .globl ZunoThunksBegin
ZunoThunksBegin:
.macro HOST_CALL_THUNK name, function
  .globl \name
  .type \name, @function
\name:
  endbr64
  mov rax, [rip + \function]
  jmp HostCall
  .size \name, . - \name
.endm

  HOST_CALL_THUNKS

  .type HostCall, @function
HostCall:  // rax = the C++ function; rsp = the guest's, [rsp] = its return address
  ALLOW_HOST_SYSCALLS
  THUNK_TO_HOST_STACK
  mov [rsp + THUNK_RSI], rsi
  mov [rsp + THUNK_RDI], rdi
  SAVE_XMM6_TO_XMM15 THUNK_XMM
  THUNK_TAKE_HOST_CONTROL_WORDS
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je 1f
  rdfsbase rcx
  mov [rsp + THUNK_FS], rcx
  cmp rcx, CONTROL(CONTROL_HOST_FS)
  je 1f
  mov rcx, CONTROL(CONTROL_HOST_FS)
  wrfsbase rcx
1:
  // Guest code that made a system call may have changed the signal state, or be a copy of the
  // process (fork): that is seen to before any host code runs. The repair is host code: a stop
  // meanwhile waits for the host call's end, as during the host function.
  cmp byte ptr [rip + zunoGuestSyscalled], 0
  je 1f
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_IN_HOST
  mov [rsp + THUNK_TARGET], rax
  call ZunoRepairAfterGuestSyscalls
  mov rax, [rsp + THUNK_TARGET]
1:
  THUNK_CALL_HOST
  // Back to the guest's FS base and control words, eax (the result) untouched.
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je 1f
  mov rcx, [rsp + THUNK_FS]
  cmp rcx, CONTROL(CONTROL_HOST_FS)
  je 1f
  wrfsbase rcx
1:
  THUNK_GIVE_BACK_GUEST_CONTROL_WORDS
  RESTORE_XMM6_TO_XMM15 THUNK_XMM
  mov rsi, [rsp + THUNK_RSI]
  mov rdi, [rsp + THUNK_RDI]
  CLEAR_SCRATCH_AFTER_HOST_CALL
  mov rsp, [rsp + THUNK_GUEST_RSP]
  TRAP_GUEST_SYSCALLS
  ret
  THUNK_STOP
  .size HostCall, . - HostCall
  .globl ZunoThunksEnd
ZunoThunksEnd:

  .section .note.GNU-stack, "", @progbits
