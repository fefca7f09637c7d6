// Traps of the main thread on Windows: a vectored exception handler for the CPU's exceptions, and
// the watchdog's interrupt by suspending the main thread and rewriting its context.
#include <windows.h>

#include "platform/guest_signals.h"
#include "platform/windows/guest_traps_win32.h"
#include "platform/windows/stack_guard_win32.h"

static TrapTaker trapTaker;
static DWORD mainThreadId;
static HANDLE mainThread;
// GuestMemory's fixed range (machine/guest_map.h): guest code runs there and nowhere else.
constexpr uint64_t GuestLow = 0x30000, GuestHigh = 0x38000;
static volatile LONG mainThreadInHandler;

struct HardwareException {
  DWORD code;
  TrapCause cause;
  uint64_t trapNumber;  // the x86 vector, as the Linux report knows them
};

static const HardwareException hardwareExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, TrapSegmentation, 14},
    {EXCEPTION_STACK_OVERFLOW, TrapSegmentation, 14},
    {EXCEPTION_GUARD_PAGE, TrapSegmentation, 14},
    {EXCEPTION_IN_PAGE_ERROR, TrapBus, 14},
    {EXCEPTION_DATATYPE_MISALIGNMENT, TrapBus, 17},
    {EXCEPTION_ILLEGAL_INSTRUCTION, TrapIllegal, 6},
    {EXCEPTION_PRIV_INSTRUCTION, TrapSegmentation, 13},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, TrapArithmetic, 0},
    {EXCEPTION_INT_OVERFLOW, TrapArithmetic, 0},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, TrapSegmentation, 5},
    {EXCEPTION_FLT_DENORMAL_OPERAND, TrapArithmetic, 19},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, TrapArithmetic, 19},
    {EXCEPTION_FLT_INEXACT_RESULT, TrapArithmetic, 19},
    {EXCEPTION_FLT_INVALID_OPERATION, TrapArithmetic, 19},
    {EXCEPTION_FLT_OVERFLOW, TrapArithmetic, 19},
    {EXCEPTION_FLT_STACK_CHECK, TrapArithmetic, 16},
    {EXCEPTION_FLT_UNDERFLOW, TrapArithmetic, 19},
    {0xC00002B4, TrapArithmetic, 19},  // STATUS_FLOAT_MULTIPLE_FAULTS
    {0xC00002B5, TrapArithmetic, 19},  // STATUS_FLOAT_MULTIPLE_TRAPS
    {EXCEPTION_BREAKPOINT, TrapBreakpoint, 3},
    {EXCEPTION_SINGLE_STEP, TrapBreakpoint, 1},
};

static bool InGuestRange(uint64_t address) { return address >= GuestLow && address < GuestHigh; }

// An exception outside the table that an instruction of guest code raised (int 0x2c, for one):
// the system's handling of a privileged interrupt vector, which Linux reports as a protection
// fault.
static const HardwareException otherException = {0, TrapSegmentation, 13};

// Software exceptions (C++, debug output, RPC) are raised inside the system's code, never at an
// address in guest memory: those are never the guest's.
static const HardwareException* FindHardwareException(DWORD code, uint64_t rip) {
  for (const HardwareException& entry : hardwareExceptions)
    if (entry.code == code) return &entry;
  return InGuestRange(rip) ? &otherException : nullptr;
}

// An access violation's kind as the page-fault error code has it: bit 1 write, bit 4 fetch.
// Protection faults (a non-canonical address, a privileged instruction) report no address.
static void ReadAccess(const EXCEPTION_RECORD& record, Trap* trap) {
  if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2) return;
  ULONG_PTR kind = record.ExceptionInformation[0];
  trap->address = record.ExceptionInformation[1];
  trap->errorCode = kind == 1 ? 2 : kind == 8 ? 16 : 0;
  if (trap->address == ~(uint64_t)0) trap->trapNumber = 13;
}

// The address after the breakpoint instruction that trapped, when it lies in guest memory:
// Windows leaves RIP at an int3 (0xCC) itself, but one byte into an int 3 (0xCD 0x03), at its 0x03.
static uint64_t BreakpointEnd(uint64_t rip) {
  if (!InGuestRange(rip)) return rip;
  const auto* code = reinterpret_cast<const uint8_t*>(rip);
  if (code[0] == 0xCC) return rip + 1;
  if (InGuestRange(rip - 1) && code[-1] == 0xCD && code[0] == 3) return rip + 1;
  return rip;
}

// The int n instruction that raised an exception outside the table: at `rip` (Wine), or right
// before it, where a system leaves RIP after the instruction as the CPU does for a trap.
static uint64_t InterruptStart(uint64_t rip) {
  const auto* code = reinterpret_cast<const uint8_t*>(rip);
  if (code[0] != 0xCD && InGuestRange(rip - 2) && code[-2] == 0xCD) return rip - 2;
  return rip;
}

// The guest stack's guard page touched: the stack overflowed, as Windows would call it on a
// thread's own stack.
static void ReadStackOverflow(const EXCEPTION_RECORD& record, Trap* trap) {
  NoteStackGuardSpent();
  ULONG_PTR kind = record.ExceptionInformation[0];
  trap->hostCode = EXCEPTION_STACK_OVERFLOW;
  trap->cause = TrapSegmentation;
  trap->trapNumber = 14;
  trap->address = record.ExceptionInformation[1];
  trap->errorCode = kind == 1 ? 2 : kind == 8 ? 16 : 0;
}

// The general registers, in encoding order, for the report.
static void ReadRegisters(const CONTEXT& context, Trap* trap) {
  const DWORD64 registers[16] = {context.Rax, context.Rcx, context.Rdx, context.Rbx, context.Rsp, context.Rbp,
                                 context.Rsi, context.Rdi, context.R8,  context.R9,  context.R10, context.R11,
                                 context.R12, context.R13, context.R14, context.R15};
  for (int i = 0; i < 16; ++i) trap->registers[i] = registers[i];
}

static void WriteBack(const Trap& trap, CONTEXT* context) {
  context->Rip = trap.rip;
  context->Rsp = trap.rsp;
  context->Rax = trap.rax;
  context->EFlags = (DWORD)trap.rflags;
}

static LONG CALLBACK TakeException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  bool onMainThread = GetCurrentThreadId() == mainThreadId;
  const HardwareException* hardware = FindHardwareException(record.ExceptionCode, pointers->ContextRecord->Rip);
  if (!hardware || (hardware == &otherException && !onMainThread)) return EXCEPTION_CONTINUE_SEARCH;
  if (onMainThread) InterlockedExchange(&mainThreadInHandler, 1);
  CONTEXT* context = pointers->ContextRecord;
  Trap trap = {};
  trap.cause = hardware->cause;
  trap.fromKernel = true;
  trap.onMainThread = onMainThread;
  trap.trapNumber = hardware->trapNumber;
  trap.hostCode = record.ExceptionCode;
  ReadAccess(record, &trap);
  if (record.ExceptionCode == EXCEPTION_GUARD_PAGE && record.NumberParameters >= 2 &&
      InStackGuard(record.ExceptionInformation[1]))
    ReadStackOverflow(record, &trap);
  trap.rip = context->Rip;
  // Windows reports an int3 at the instruction itself, Linux after it, as the report expects.
  if (record.ExceptionCode == EXCEPTION_BREAKPOINT && onMainThread) trap.rip = BreakpointEnd(context->Rip);
  if (hardware == &otherException) trap.rip = InterruptStart(context->Rip);
  trap.rsp = context->Rsp;
  trap.rax = context->Rax;
  trap.rflags = context->EFlags;
  ReadRegisters(*context, &trap);
  bool taken = trapTaker(&trap);
  if (taken) WriteBack(trap, context);
  if (onMainThread) InterlockedExchange(&mainThreadInHandler, 0);
  return taken ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

// Where a call resumes that the system unwound: the stack and address the trap taker chose, rax
// as it chose (RtlUnwindEx sets it).
extern "C" {
uint64_t zunoUnwoundRip, zunoUnwoundRsp;
}
extern "C" void ZunoResumeUnwound();
__asm__(".text\n"
        "ZunoResumeUnwound:\n"
        "  mov zunoUnwoundRsp(%rip), %rsp\n"
        "  jmp *zunoUnwoundRip(%rip)\n");

// From the context where an exception was raised, back through the system's frames to the first
// in guest memory: where guest code's call returns to, and its registers there. False when a
// frame without unwind data comes first.
static bool UnwindToGuest(CONTEXT* context) {
  for (int frames = 0; frames < 256; ++frames) {
    if (InGuestRange(context->Rip)) return true;
    DWORD64 imageBase = 0, establisher = 0;
    RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context->Rip, &imageBase, nullptr);
    if (!function) return false;
    void* handlerData = nullptr;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context->Rip, function, context, &handlerData, &establisher,
                     nullptr);
  }
  return false;
}

// The handler of guest code's frames (machine/windows/guest_bridge.S): the dispatcher calls it
// for an exception that no frame below guest code handled, a system function's (RaiseException,
// a C++ throw, RPC) included. On the main thread during a guest call that is guest code's fault:
// the system's frames are unwound, running their cleanup, and the call ends as for any fault.
extern "C" EXCEPTION_DISPOSITION ZunoGuestFrameHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                      DISPATCHER_CONTEXT* dispatch) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  if (GetCurrentThreadId() != mainThreadId) return ExceptionContinueSearch;
  CONTEXT guest = *context;
  Trap trap = {};
  trap.cause = TrapException;
  trap.fromKernel = true;
  trap.onMainThread = true;
  trap.hostCode = record->ExceptionCode;
  if (UnwindToGuest(&guest)) {
    trap.rip = guest.Rip;
    ReadRegisters(guest, &trap);
  }
  trap.rsp = guest.Rsp;
  trap.rflags = guest.EFlags;
  if (!trapTaker(&trap)) return ExceptionContinueSearch;
  zunoUnwoundRip = trap.rip;
  zunoUnwoundRsp = trap.rsp;
  static CONTEXT scratch;
  RtlUnwindEx(frame, reinterpret_cast<void*>(&ZunoResumeUnwound), record, reinterpret_cast<void*>(trap.rax),
              &scratch, dispatch->HistoryTable);
  return ExceptionContinueSearch;  // not reached
}

bool InstallTrapHandler(TrapTaker taker) {
  trapTaker = taker;
  mainThreadId = GetCurrentThreadId();
  // Stopping the thread needs the first three rights; its processor time and seeing it gone, the
  // last two.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread,
                       THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT |
                           THREAD_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                       FALSE, 0))
    return false;
  return AddVectoredExceptionHandler(1, TakeException) != nullptr;
}

HANDLE WatchedMainThread() { return mainThread; }

static bool MainThreadEnded() { return WaitForSingleObject(mainThread, 0) == WAIT_OBJECT_0; }

bool InterruptMainThread(uint64_t value) {
  // A thread that has ended may still be suspended without an error: ask first.
  if (MainThreadEnded()) return false;
  if (SuspendThread(mainThread) == (DWORD)-1) return !MainThreadEnded();
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  if (GetThreadContext(mainThread, &context)) {
    Trap trap = {};
    trap.cause = TrapInterrupt;
    trap.onMainThread = true;
    trap.interruptValue = value;
    trap.rip = context.Rip;
    trap.rsp = context.Rsp;
    trap.rax = context.Rax;
    trap.rflags = context.EFlags;
    ReadRegisters(context, &trap);
    // Outside guest memory the main thread runs the system's code or the host's: dispatching a
    // fault of the guest, whose end it must reach first, or inside a call the guest made there,
    // which cannot be cut short safely.
    trap.midDispatch = mainThreadInHandler || !InGuestRange(context.Rip);
    Trap before = trap;
    if (trapTaker(&trap) && (trap.rip != before.rip || trap.rsp != before.rsp)) {
      WriteBack(trap, &context);
      SetThreadContext(mainThread, &context);
    }
  }
  ResumeThread(mainThread);
  return true;
}

uint64_t MainThreadFsBase() { return 0; }

bool UserFsBaseWritable() { return false; }

// Windows has no per-thread signal mask or handler table that guest code could leave changed: the
// vectored handler stays installed (guest code would need its handle to remove it), and there is
// no fork. The bridge never marks a call, so this never runs.
extern "C" {
uint8_t zunoSyscallGate;
uint8_t zunoGuestSyscalled;
}

bool RepairTrapHandling() {
  zunoGuestSyscalled = 0;
  return true;
}

// Kernel and user time together, in 100 ns units that the system adds up at its clock's ticks.
uint64_t MainThreadProcessorNanoseconds() {
  FILETIME created, ended, kernel, user;
  if (!mainThread || !GetThreadTimes(mainThread, &created, &ended, &kernel, &user)) return 0;
  auto units = [](const FILETIME& time) { return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime; };
  return (units(kernel) + units(user)) * 100;
}

uint64_t ProcessContinueCount() { return 0; }

void TakeContinuesOnThisThread() {}
