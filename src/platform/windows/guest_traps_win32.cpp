// Traps of the main thread on Windows: a vectored exception handler for the CPU's exceptions, and
// the watchdog's interrupt by suspending the main thread and rewriting its context.
#include <windows.h>

#include "platform/guest_signals.h"
#include "platform/windows/stack_guard_win32.h"

static TrapTaker trapTaker;
static DWORD mainThreadId;
static HANDLE mainThread;
static uintptr_t imageLow, imageHigh;  // the program's own image: its code and GuestMemory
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

static const HardwareException* FindHardwareException(DWORD code) {
  for (const HardwareException& entry : hardwareExceptions)
    if (entry.code == code) return &entry;
  return nullptr;  // a software exception (C++, debug output, RPC): never the guest's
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

// The address after the int3 (0xCC) or int 3 (0xCD 0x03) at `rip`, when one is there in guest
// memory; `rip` itself otherwise.
static uint64_t BreakpointEnd(uint64_t rip) {
  if (rip < 0x30000 || rip >= 0x37FFF) return rip;
  const auto* code = reinterpret_cast<const uint8_t*>(rip);
  if (code[0] == 0xCC) return rip + 1;
  if (code[0] == 0xCD && code[1] == 3) return rip + 2;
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
  const HardwareException* hardware = FindHardwareException(record.ExceptionCode);
  if (!hardware) return EXCEPTION_CONTINUE_SEARCH;
  bool onMainThread = GetCurrentThreadId() == mainThreadId;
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
  trap.rsp = context->Rsp;
  trap.rax = context->Rax;
  trap.rflags = context->EFlags;
  ReadRegisters(*context, &trap);
  bool taken = trapTaker(&trap);
  if (taken) WriteBack(trap, context);
  if (onMainThread) InterlockedExchange(&mainThreadInHandler, 0);
  return taken ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

static void FindImage() {
  auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  imageLow = base;
  imageHigh = base + nt->OptionalHeader.SizeOfImage;
}

bool InstallTrapHandler(TrapTaker taker) {
  trapTaker = taker;
  mainThreadId = GetCurrentThreadId();
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread,
                       THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, 0))
    return false;
  FindImage();
  return AddVectoredExceptionHandler(1, TakeException) != nullptr;
}

bool InterruptMainThread(uint64_t value) {
  if (SuspendThread(mainThread) == (DWORD)-1) {
    DWORD exitCode = 0;
    return !GetExitCodeThread(mainThread, &exitCode) || exitCode == STILL_ACTIVE;
  }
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
    // Outside the program's image the main thread is in the system: dispatching a fault of the
    // guest, most likely, whose end it must reach first.
    trap.midDispatch = mainThreadInHandler || context.Rip < imageLow || context.Rip >= imageHigh;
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
