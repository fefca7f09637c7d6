// The guest boundary on Windows. Host and guest code share the Microsoft x64 convention, so guest
// code is called directly; this file only gives it its own stack and never trusts what it leaves
// behind: the host's stack pointer, callee-saved registers (XMM6-XMM15 included), flags, MXCSR and
// x87 control word are put back here, also when a call is ended by a fault or the watchdog
// (ZunoGuestRecover). Guest code calls blit and ToggleFullscreen through the thunks below. The
// steps both hosts take alike are macros in machine/guest_bridge_steps.inc.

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

#include "machine/guest_bridge_steps.inc"

  .intel_syntax noprefix
  .text

// Second-level entries (ecx = a, edx = b): the event code and value, then the guest.
.macro SECOND_LEVEL name, code, value
  .globl \name
\name:
  .ifc \value, Argument
  mov edx, ecx
  .else
  mov edx, \value
  .endif
  mov ecx, \code
  jmp ZunoEnterGuest
.endm

  SECOND_LEVEL_ENTRIES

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
  SAVE_XMM6_TO_XMM15 ENTRY_XMM
  mov CONTROL(CONTROL_HOST_RSP), rsp
  mov CONTROL(CONTROL_EVENT_CODE), ecx
  mov CONTROL(CONTROL_EVENT_VALUE), edx
  CALL_GUEST
  REPAIR_FLAGS_AND_CONTROL_WORDS
  // No FS probe here: Windows keeps thread state behind GS, and user code cannot move that.
  .globl ZunoFsProbe
ZunoFsProbe:
  emms  // an empty x87 stack for the host, whatever MMX or x87 code left
  test eax, eax
  jnz ReportStop
LeaveEntry:
  RESTORE_XMM6_TO_XMM15 ENTRY_XMM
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
  FIX_FCW

// Where a call ended by a fault or the watchdog resumes: rsp = hostRsp, eax nonzero.
  .globl ZunoGuestRecover
ZunoGuestRecover:
  END_STOPPED_CALL

// The thunks behind 0x30030 and 0x30038. Guest code calls them with no home space, so they write
// nothing on the guest stack: they move to the host stack below the entry routine's frame, keep
// the guest's DF, MXCSR and x87 control word, and give the C++ function the host's. The C++
// function itself keeps what the convention preserves.
  .globl ZunoThunksBegin
ZunoThunksBegin:
.macro HOST_CALL_THUNK name, function
  .globl \name
\name:
  mov rax, [rip + \function]
  jmp HostCall
.endm

  HOST_CALL_THUNKS

HostCall:  // rax = the C++ function; rsp = the guest's, [rsp] = its return address
  THUNK_TO_HOST_STACK
  THUNK_TAKE_HOST_CONTROL_WORDS
  THUNK_CALL_HOST
  THUNK_GIVE_BACK_GUEST_CONTROL_WORDS
  CLEAR_SCRATCH_AFTER_HOST_CALL
  mov rsp, [rsp + THUNK_GUEST_RSP]
  ret
  THUNK_STOP
  .globl ZunoThunksEnd
ZunoThunksEnd:
