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
  // Reading the flags costs more than the rest of the call: DF is cleared blindly, AC shows
  // itself by the fault of a misaligned load, and TF has trapped on the way back already.
  cld
  .globl ZunoAlignmentProbe
ZunoAlignmentProbe:
  mov ecx, CONTROL(CONTROL_ALIGNMENT_PROBE + 1)
  ldmxcsr CONTROL(CONTROL_HOST_MXCSR)  // cheaper than reading MXCSR to compare it
  fnstcw [rsp + ENTRY_SCRATCH]
  mov cx, [rsp + ENTRY_SCRATCH]
  cmp cx, CONTROL(CONTROL_HOST_FCW)
  jne FixFcw
FcwFixed:
  emms  // an empty x87 stack for the host, whatever MMX or x87 code left
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je FsFixed
  // glibc's thread control block starts with a pointer to itself: a cheaper check than rdfsbase.
  .globl ZunoFsProbe
ZunoFsProbe:
  mov rcx, qword ptr fs:[0]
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
FixFcw:
  fnclex  // a pending x87 exception would trap in fldcw
  fldcw CONTROL(CONTROL_HOST_FCW)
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
  stmxcsr [rsp + THUNK_MXCSR]
  ldmxcsr CONTROL(CONTROL_HOST_MXCSR)
  fnstcw [rsp + THUNK_FCW]
  mov cx, [rsp + THUNK_FCW]
  cmp cx, CONTROL(CONTROL_HOST_FCW)
  je 1f
  fnclex
  fldcw CONTROL(CONTROL_HOST_FCW)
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
  cmp byte ptr CONTROL(CONTROL_FS_REPAIR), 0
  je 1f
  mov rcx, [rsp + THUNK_FS]
  cmp rcx, CONTROL(CONTROL_HOST_FS)
  je 1f
  wrfsbase rcx
1:
  ldmxcsr [rsp + THUNK_MXCSR]
  mov cx, [rsp + THUNK_FCW]
  cmp cx, CONTROL(CONTROL_HOST_FCW)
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
