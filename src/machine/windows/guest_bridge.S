// The guest boundary on Windows. Host and guest code share the Microsoft x64 convention, so guest
// code is called directly; this file only gives it its own stack and never trusts what it leaves
// behind: the host's stack pointer, callee-saved registers (XMM6-XMM15 included), flags, MXCSR and
// x87 control word are put back here, also when a call is ended by a fault or the watchdog
// (ZunoGuestRecover). Guest code calls blit and ToggleFullscreen through the thunks below. The
// steps both hosts take alike are macros in machine/guest_bridge_steps.inc.

// The entry routine's frame below the eight pushed registers; hostRsp points at it.
#define ENTRY_SCRATCH 0
#define ENTRY_XMM 16
#define ENTRY_TEB 176
#define ENTRY_FRAME 216

// The thread's stack as its TEB describes it: StackBase, StackLimit (gs:[8], gs:[0x10]),
// DeallocationStack, and the chain of exception registrations (gs:[0], which Wine's dispatcher
// reads beside the unwind tables, taking every registration below a frame's address for one of
// that frame's callees). The system's exception dispatch accepts only frames between the first
// two, and stack probes read StackLimit, so these describe whichever stack the thread runs on:
// the guest's during guest code (with an empty chain), the host's in the host code a thunk runs
// and after the call, as a fiber switch does (zunoGuestStackTeb holds the guest's,
// platform/windows/memory_win32.cpp).
#define TEB_STACK_BASE 0x8
#define TEB_STACK_LIMIT 0x10
#define TEB_DEALLOCATION_STACK 0x1478
#define TEB_EXCEPTION_LIST 0x0

// A thunk's frame, just below the entry routine's on the host stack, above the callee's home space.
#define THUNK_GUEST_RSP 32
#define THUNK_FLAGS 40
#define THUNK_MXCSR 48
#define THUNK_FCW 52
#define THUNK_FRAME 64

#include "machine/guest_bridge_steps.inc"

// Windows has no signal state that guest code could leave changed: nothing to watch.
.macro TRAP_GUEST_SYSCALLS
.endm
.macro ALLOW_HOST_SYSCALLS
.endm

  .intel_syntax noprefix
  .text

// The TEB's four stack fields from four qwords at [reg + offset], or into them (rcx is spoiled).
.macro TEB_STACK_FROM reg, offset
  mov rcx, [\reg + \offset]
  mov gs:[TEB_STACK_BASE], rcx
  mov rcx, [\reg + \offset + 8]
  mov gs:[TEB_STACK_LIMIT], rcx
  mov rcx, [\reg + \offset + 16]
  mov gs:[TEB_DEALLOCATION_STACK], rcx
  mov rcx, [\reg + \offset + 24]
  mov gs:[TEB_EXCEPTION_LIST], rcx
.endm

.macro TEB_STACK_TO reg, offset
  mov rcx, gs:[TEB_STACK_BASE]
  mov [\reg + \offset], rcx
  mov rcx, gs:[TEB_STACK_LIMIT]
  mov [\reg + \offset + 8], rcx
  mov rcx, gs:[TEB_DEALLOCATION_STACK]
  mov [\reg + \offset + 16], rcx
  mov rcx, gs:[TEB_EXCEPTION_LIST]
  mov [\reg + \offset + 24], rcx
.endm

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
  // Two byte loads, not one of both: the last call's byte store of the state cannot be
  // forwarded to a wider load, which then waits for it to reach the cache (2 ns a call).
  cmp byte ptr CONTROL(CONTROL_HOLD), 0
  jne 9f
  cmp byte ptr CONTROL(CONTROL_STATE), GUEST_IDLE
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
  TEB_STACK_TO rsp, ENTRY_TEB
  lea rax, [rip + zunoGuestStackTeb]
  TEB_STACK_FROM rax, 0
  mov ecx, CONTROL(CONTROL_EVENT_CODE)
  CALL_GUEST
  .globl ZunoGuestReturnedEnd
ZunoGuestReturnedEnd:
  TEB_STACK_FROM rsp, ENTRY_TEB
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
  TEB_STACK_FROM rsp, ENTRY_TEB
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
  mov r10, CONTROL(CONTROL_HOST_RSP)
  TEB_STACK_FROM r10, ENTRY_TEB
  THUNK_TAKE_HOST_CONTROL_WORDS
  THUNK_CALL_HOST
  lea r10, [rip + zunoGuestStackTeb]
  TEB_STACK_FROM r10, 0
  THUNK_GIVE_BACK_GUEST_CONTROL_WORDS
  CLEAR_SCRATCH_AFTER_HOST_CALL
  mov rsp, [rsp + THUNK_GUEST_RSP]
  ret
  THUNK_STOP
  .globl ZunoThunksEnd
ZunoThunksEnd:

// Guest code's frames as the system's exception dispatch walks them: guest memory (the image's
// low block holds it) and the bridge's return point, where a ret from guest code lands (the
// dispatcher passes over a guest function's epilogue right after a call by itself). No unwind
// codes, and the handler that takes what nothing below handled (ZunoGuestFrameHandler,
// platform/windows/guest_traps_win32.cpp).
  .section .xdata, "dr"
  .p2align 2
GuestFrameUnwind:
  .byte 0x09  // version 1, UNW_FLAG_EHANDLER
  .byte 0, 0, 0
  .rva ZunoGuestFrameHandler
  .long 0

  .section .pdata, "dr"
  .p2align 2
  .rva zunoLowMemory, zunoLowMemory + 0x1F000, GuestFrameUnwind
  .rva ZunoGuestReturned, ZunoGuestReturnedEnd, GuestFrameUnwind
