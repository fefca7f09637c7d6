// The guest boundary. The host is System V, guest code is Microsoft x64: this file enters guest
// code with exactly the convention's entry state, on a stack of its own, and gives guest code the
// blit and ToggleFullscreen thunks. It never trusts what guest code leaves behind: the host's
// stack pointer, callee-saved registers, flags, MXCSR, x87 control word and FS base are put back
// here, also when a call is ended by a fault or the watchdog (ZunoGuestRecover).
#include "machine/guest_bridge.h"

  .intel_syntax noprefix

#define FLAGS_TF 0x100
#define FLAGS_DF 0x400
#define FLAGS_AC 0x40000
#define CONTROL(field) [rip + guestControl + field]

// The entry routine's frame below the six pushed registers; hostRsp points at it.
#define ENTRY_MXCSR 0
#define ENTRY_FCW 4
#define ENTRY_SCRATCH 8
#define ENTRY_FRAME 24

// A thunk's frame, just below the entry routine's on the host stack.
#define THUNK_GUEST_RSP 0
#define THUNK_RSI 8
#define THUNK_RDI 16
#define THUNK_FLAGS 24
#define THUNK_MXCSR 32
#define THUNK_FCW 36
#define THUNK_FS 40
#define THUNK_XMM 48
#define THUNK_FRAME 208

  .text

// Second-level entries (System V: edi = a, esi = b): the event code and value, then the guest.
.macro SECOND_LEVEL name, code
  .globl \name
  .type \name, @function
\name:
  endbr64
  mov esi, edi
  mov edi, \code
  jmp ZunoEnterGuest
  .size \name, . - \name
.endm

  SECOND_LEVEL ZunoGuestTick, 1
  SECOND_LEVEL ZunoGuestMouseDown, 4
  SECOND_LEVEL ZunoGuestMouseUp, 5
  SECOND_LEVEL ZunoGuestMouseWheel, 3
  SECOND_LEVEL ZunoGuestKeyDown, 6
  SECOND_LEVEL ZunoGuestKeyUp, 7

  .globl ZunoGuestLoad
  .type ZunoGuestLoad, @function
ZunoGuestLoad:
  endbr64
  xor esi, esi
  xor edi, edi
  jmp ZunoEnterGuest
  .size ZunoGuestLoad, . - ZunoGuestLoad

  .globl ZunoGuestMouseMove
  .type ZunoGuestMouseMove, @function
ZunoGuestMouseMove:
  endbr64
  mov esi, 7
  mov edi, 2
  jmp ZunoEnterGuest
  .size ZunoGuestMouseMove, . - ZunoGuestMouseMove

// ZunoEnterGuest(edi = event code, esi = value). Returns at once while events are held or when a
// guest call is already running (a nested entry from inside blit).
  .type ZunoEnterGuest, @function
ZunoEnterGuest:
  cmp word ptr CONTROL(CONTROL_HOLD), 0  // hold and state in one comparison
  jne 9f
  push rbp
  push rbx
  push r12
  push r13
  push r14
  push r15
  sub rsp, ENTRY_FRAME
  stmxcsr [rsp + ENTRY_MXCSR]
  fnstcw [rsp + ENTRY_FCW]
  mov CONTROL(CONTROL_HOST_RSP), rsp
  mov CONTROL(CONTROL_EVENT_CODE), edi
  mov CONTROL(CONTROL_EVENT_VALUE), esi
  mov ecx, edi  // 32-bit moves: the upper halves of RCX and RDX are zero
  mov edx, esi
  // The guest stack: after the call, [rsp] is the return address, rsp + 8 is 16-aligned and
  // rsp + 8 to rsp + 39 is home space.
  mov rsp, CONTROL(CONTROL_GUEST_RSP)
  inc dword ptr CONTROL(CONTROL_SERIAL)
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_RUNNING
  call qword ptr [rip + guestEntry]
  .globl ZunoGuestReturned
ZunoGuestReturned:
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_IDLE
  mov byte ptr CONTROL(CONTROL_STOP), 0  // a stop asked for in a thunk's last instructions
  mov rsp, CONTROL(CONTROL_HOST_RSP)  // never the guest's idea of the stack
  xor eax, eax
RepairHost:  // eax = 0, or nonzero when the call was ended
  pushfq
  pop rcx
  test ecx, FLAGS_TF | FLAGS_DF | FLAGS_AC
  jnz FixFlags
FlagsFixed:
  stmxcsr [rsp + ENTRY_SCRATCH]
  mov ecx, [rsp + ENTRY_SCRATCH]
  cmp ecx, [rsp + ENTRY_MXCSR]
  jne FixMxcsr
MxcsrFixed:
  fnstcw [rsp + ENTRY_SCRATCH + 4]
  mov cx, [rsp + ENTRY_SCRATCH + 4]
  cmp cx, [rsp + ENTRY_FCW]
  jne FixFcw
FcwFixed:
  emms  // an empty x87 stack for the host, whatever MMX or x87 code left
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je FsFixed
  rdfsbase rcx
  cmp rcx, CONTROL(CONTROL_HOST_FS)
  jne FixFs
FsFixed:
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
FixFlags:
  push 0x202  // clears TF, DF and AC (IF cannot change here)
  popfq
  jmp FlagsFixed
FixMxcsr:
  ldmxcsr [rsp + ENTRY_MXCSR]
  jmp MxcsrFixed
FixFcw:
  fnclex  // a pending x87 exception would trap in fldcw
  fldcw [rsp + ENTRY_FCW]
  jmp FcwFixed
FixFs:
  mov rcx, CONTROL(CONTROL_HOST_FS)
  wrfsbase rcx
  jmp FsFixed
  .size ZunoEnterGuest, . - ZunoEnterGuest

// Where a call ended by a fault or the watchdog resumes: rsp = hostRsp, eax nonzero.
  .globl ZunoGuestRecover
  .type ZunoGuestRecover, @function
ZunoGuestRecover:
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_IDLE
  mov byte ptr CONTROL(CONTROL_STOP), 0
  mov byte ptr CONTROL(CONTROL_HOLD), 1
  jmp RepairHost
  .size ZunoGuestRecover, . - ZunoGuestRecover

// The thunks behind 0x30030 and 0x30038. Guest code calls them with no home space, so they write
// nothing on the guest stack: they move to the host stack below the entry routine's frame, keep
// what the Microsoft convention preserves (RSI, RDI, XMM6-XMM15, MXCSR, x87 control word, DF) and
// give the C++ function the host's flags, MXCSR, x87 control word and FS base.
  .globl ZunoThunksBegin
ZunoThunksBegin:
  .globl ZunoBlitThunk
  .type ZunoBlitThunk, @function
ZunoBlitThunk:
  endbr64
  mov rax, [rip + blitFunction]
  jmp HostCall
  .size ZunoBlitThunk, . - ZunoBlitThunk

  .globl ZunoToggleFullscreenThunk
  .type ZunoToggleFullscreenThunk, @function
ZunoToggleFullscreenThunk:
  endbr64
  mov rax, [rip + toggleFullscreenFunction]
  jmp HostCall
  .size ZunoToggleFullscreenThunk, . - ZunoToggleFullscreenThunk

  .type HostCall, @function
HostCall:  // rax = the C++ function; rsp = the guest's, [rsp] = its return address
  mov r11, rsp
  mov rsp, CONTROL(CONTROL_HOST_RSP)
  sub rsp, THUNK_FRAME
  and rsp, -16
  mov [rsp + THUNK_GUEST_RSP], r11
  mov [rsp + THUNK_RSI], rsi
  mov [rsp + THUNK_RDI], rdi
  movaps [rsp + THUNK_XMM + 0], xmm6
  movaps [rsp + THUNK_XMM + 16], xmm7
  movaps [rsp + THUNK_XMM + 32], xmm8
  movaps [rsp + THUNK_XMM + 48], xmm9
  movaps [rsp + THUNK_XMM + 64], xmm10
  movaps [rsp + THUNK_XMM + 80], xmm11
  movaps [rsp + THUNK_XMM + 96], xmm12
  movaps [rsp + THUNK_XMM + 112], xmm13
  movaps [rsp + THUNK_XMM + 128], xmm14
  movaps [rsp + THUNK_XMM + 144], xmm15
  pushfq
  pop rcx
  mov [rsp + THUNK_FLAGS], rcx
  test ecx, FLAGS_DF | FLAGS_AC
  jz 1f
  push 0x202
  popfq
1:
  mov rdx, CONTROL(CONTROL_HOST_RSP)  // the entry frame holds the host's MXCSR and control word
  stmxcsr [rsp + THUNK_MXCSR]
  mov ecx, [rsp + THUNK_MXCSR]
  cmp ecx, [rdx + ENTRY_MXCSR]
  je 1f
  ldmxcsr [rdx + ENTRY_MXCSR]
1:
  fnstcw [rsp + THUNK_FCW]
  mov cx, [rsp + THUNK_FCW]
  cmp cx, [rdx + ENTRY_FCW]
  je 1f
  fnclex
  fldcw [rdx + ENTRY_FCW]
1:
  emms
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je 1f
  rdfsbase rcx
  mov [rsp + THUNK_FS], rcx
  cmp rcx, CONTROL(CONTROL_HOST_FS)
  je 1f
  mov rcx, CONTROL(CONTROL_HOST_FS)
  wrfsbase rcx
1:
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_IN_HOST
  call rax
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_RUNNING
  cmp byte ptr CONTROL(CONTROL_STOP), 0
  jne StopInThunk
  // Back to the guest's own state, eax (the result) untouched.
  mov rdx, CONTROL(CONTROL_HOST_RSP)
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je 1f
  mov rcx, [rsp + THUNK_FS]
  cmp rcx, CONTROL(CONTROL_HOST_FS)
  je 1f
  wrfsbase rcx
1:
  mov ecx, [rsp + THUNK_MXCSR]
  cmp ecx, [rdx + ENTRY_MXCSR]
  je 1f
  ldmxcsr [rsp + THUNK_MXCSR]
1:
  mov cx, [rsp + THUNK_FCW]
  cmp cx, [rdx + ENTRY_FCW]
  je 1f
  fldcw [rsp + THUNK_FCW]
1:
  test dword ptr [rsp + THUNK_FLAGS], FLAGS_DF | FLAGS_AC
  jz 1f
  push qword ptr [rsp + THUNK_FLAGS]
  popfq
1:
  movaps xmm6, [rsp + THUNK_XMM + 0]
  movaps xmm7, [rsp + THUNK_XMM + 16]
  movaps xmm8, [rsp + THUNK_XMM + 32]
  movaps xmm9, [rsp + THUNK_XMM + 48]
  movaps xmm10, [rsp + THUNK_XMM + 64]
  movaps xmm11, [rsp + THUNK_XMM + 80]
  movaps xmm12, [rsp + THUNK_XMM + 96]
  movaps xmm13, [rsp + THUNK_XMM + 112]
  movaps xmm14, [rsp + THUNK_XMM + 128]
  movaps xmm15, [rsp + THUNK_XMM + 144]
  mov rsi, [rsp + THUNK_RSI]
  mov rdi, [rsp + THUNK_RDI]
  mov rsp, [rsp + THUNK_GUEST_RSP]
  ret
StopInThunk:  // the watchdog ended this call while host code ran: never go back into the guest
  mov rcx, [rsp + THUNK_GUEST_RSP]
  mov rcx, [rcx]
  mov CONTROL(CONTROL_STOP_RIP), rcx
  mov rsp, CONTROL(CONTROL_HOST_RSP)
  mov eax, 1
  jmp ZunoGuestRecover
  .size HostCall, . - HostCall
  .globl ZunoThunksEnd
ZunoThunksEnd:

  .section .note.GNU-stack, "", @progbits
