// The guest boundary on Windows. Host and guest code share the Microsoft x64 convention, so guest
// code is called directly; this file only gives it its own stack and never trusts what it leaves
// behind: the host's stack pointer, callee-saved registers (XMM6-XMM15 included), flags, MXCSR and
// x87 control word are put back here, also when a call is ended by a fault or the watchdog
// (ZunoGuestRecover). Guest code calls blit and ToggleFullscreen through the thunks below.
#include "machine/guest_bridge.h"

  .intel_syntax noprefix

#define FLAGS_DF 0x400
#define FLAGS_AC 0x40000
#define CONTROL(field) [rip + guestControl + field]

// The entry routine's frame below the eight pushed registers; hostRsp points at it.
#define ENTRY_SCRATCH 0
#define ENTRY_XMM 16
#define ENTRY_FRAME 184

// A thunk's frame, just below the entry routine's on the host stack, above the callee's home space.
#define THUNK_GUEST_RSP 32
#define THUNK_FLAGS 40
#define THUNK_MXCSR 48
#define THUNK_FCW 52
#define THUNK_FRAME 64

  .text

// Second-level entries (ecx = a, edx = b): the event code and value, then the guest.
.macro SECOND_LEVEL name, code
  .globl \name
\name:
  mov edx, ecx
  mov ecx, \code
  jmp ZunoEnterGuest
.endm

  SECOND_LEVEL ZunoGuestTick, 1
  SECOND_LEVEL ZunoGuestMouseDown, 4
  SECOND_LEVEL ZunoGuestMouseUp, 5
  SECOND_LEVEL ZunoGuestMouseWheel, 3
  SECOND_LEVEL ZunoGuestKeyDown, 6
  SECOND_LEVEL ZunoGuestKeyUp, 7

  .globl ZunoGuestLoad
ZunoGuestLoad:
  xor edx, edx
  xor ecx, ecx
  jmp ZunoEnterGuest

  .globl ZunoGuestMouseMove
ZunoGuestMouseMove:
  mov edx, 7
  mov ecx, 2
  jmp ZunoEnterGuest

// ZunoEnterGuest(ecx = event code, edx = value, both with zero upper halves). Returns at once
// while events are held or when a guest call is already running (a nested entry from blit).
ZunoEnterGuest:
  cmp word ptr CONTROL(CONTROL_HOLD), 0  // hold and state in one comparison
  jne 9f
  push rbp
  push rbx
  push rdi
  push rsi
  push r12
  push r13
  push r14
  push r15
  sub rsp, ENTRY_FRAME
  movaps [rsp + ENTRY_XMM + 0], xmm6
  movaps [rsp + ENTRY_XMM + 16], xmm7
  movaps [rsp + ENTRY_XMM + 32], xmm8
  movaps [rsp + ENTRY_XMM + 48], xmm9
  movaps [rsp + ENTRY_XMM + 64], xmm10
  movaps [rsp + ENTRY_XMM + 80], xmm11
  movaps [rsp + ENTRY_XMM + 96], xmm12
  movaps [rsp + ENTRY_XMM + 112], xmm13
  movaps [rsp + ENTRY_XMM + 128], xmm14
  movaps [rsp + ENTRY_XMM + 144], xmm15
  mov CONTROL(CONTROL_HOST_RSP), rsp
  mov CONTROL(CONTROL_EVENT_CODE), ecx
  mov CONTROL(CONTROL_EVENT_VALUE), edx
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
  // No FS probe here: Windows keeps thread state behind GS, and user code cannot move that.
  .globl ZunoFsProbe
ZunoFsProbe:
  emms  // an empty x87 stack for the host, whatever MMX or x87 code left
  test eax, eax
  jnz ReportStop
LeaveEntry:
  movaps xmm6, [rsp + ENTRY_XMM + 0]
  movaps xmm7, [rsp + ENTRY_XMM + 16]
  movaps xmm8, [rsp + ENTRY_XMM + 32]
  movaps xmm9, [rsp + ENTRY_XMM + 48]
  movaps xmm10, [rsp + ENTRY_XMM + 64]
  movaps xmm11, [rsp + ENTRY_XMM + 80]
  movaps xmm12, [rsp + ENTRY_XMM + 96]
  movaps xmm13, [rsp + ENTRY_XMM + 112]
  movaps xmm14, [rsp + ENTRY_XMM + 128]
  movaps xmm15, [rsp + ENTRY_XMM + 144]
  add rsp, ENTRY_FRAME
  pop r15
  pop r14
  pop r13
  pop r12
  pop rsi
  pop rdi
  pop rbx
  pop rbp
9:
  ret
ReportStop:
  mov rbx, rsp
  and rsp, -16
  sub rsp, 32
  call ZunoRearmStackGuard  // a guest stack that overflowed gets its guard page back
  call ZunoReportGuestStop
  mov rsp, rbx
  jmp LeaveEntry
FixFcw:
  fnclex  // a pending x87 exception would trap in fldcw
  fldcw CONTROL(CONTROL_HOST_FCW)
  jmp FcwFixed

// Where a call ended by a fault or the watchdog resumes: rsp = hostRsp, eax nonzero.
  .globl ZunoGuestRecover
ZunoGuestRecover:
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_IDLE
  mov byte ptr CONTROL(CONTROL_STOP), 0
  mov byte ptr CONTROL(CONTROL_HOLD), 1
  jmp RepairHost

// The thunks behind 0x30030 and 0x30038. Guest code calls them with no home space, so they write
// nothing on the guest stack: they move to the host stack below the entry routine's frame, keep
// the guest's DF, MXCSR and x87 control word, and give the C++ function the host's. The C++
// function itself keeps what the convention preserves.
  .globl ZunoThunksBegin
ZunoThunksBegin:
  .globl ZunoBlitThunk
ZunoBlitThunk:
  mov rax, [rip + blitFunction]
  jmp HostCall

  .globl ZunoToggleFullscreenThunk
ZunoToggleFullscreenThunk:
  mov rax, [rip + toggleFullscreenFunction]
  jmp HostCall

HostCall:  // rax = the C++ function; rsp = the guest's, [rsp] = its return address
  mov r11, rsp
  mov rsp, CONTROL(CONTROL_HOST_RSP)
  sub rsp, THUNK_FRAME
  and rsp, -16
  mov [rsp + THUNK_GUEST_RSP], r11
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
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_IN_HOST
  call rax
  mov byte ptr CONTROL(CONTROL_STATE), GUEST_RUNNING
  cmp byte ptr CONTROL(CONTROL_STOP), 0
  jne StopInThunk
  // Back to the guest's own state, eax (the result) untouched.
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
  mov rsp, [rsp + THUNK_GUEST_RSP]
  ret
StopInThunk:  // the watchdog ended this call while host code ran: never go back into the guest
  mov rcx, [rsp + THUNK_GUEST_RSP]
  mov rcx, [rcx]
  mov CONTROL(CONTROL_STOP_RIP), rcx
  mov rsp, CONTROL(CONTROL_HOST_RSP)
  mov eax, 1
  jmp ZunoGuestRecover
  .globl ZunoThunksEnd
ZunoThunksEnd:
