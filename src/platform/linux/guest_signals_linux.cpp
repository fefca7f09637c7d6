// The trap handler over sigaction: one SA_ONSTACK handler for the fault signals and the watchdog.
#include "platform/guest_signals.h"

#include <asm/prctl.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>

#include "platform/linux/debugger_leftovers_linux.h"
#include "platform/linux/host_fault_linux.h"
#include "platform/memory.h"

#ifndef HWCAP2_FSGSBASE
#define HWCAP2_FSGSBASE (1 << 1)
#endif

#ifndef PR_SET_SYSCALL_USER_DISPATCH
#define PR_SET_SYSCALL_USER_DISPATCH 59
#define PR_SYS_DISPATCH_ON 1
#endif
#ifndef SYS_USER_DISPATCH
#define SYS_USER_DISPATCH 2
#endif

// Set by process_posix.cpp's IgnoreBrokenPipes: the disposition the repair keeps.
extern bool brokenPipesIgnored;

// Read by trap_entry.S before any C++ runs.
extern "C" {
uint8_t zunoSyscallGate;
uint8_t zunoGuestSyscalled = 1;  // the first call repairs, whatever came before
uintptr_t zunoTrapStackLow;
uintptr_t zunoTrapStackHigh;
uint64_t zunoTrapFsBase;
uint8_t zunoTrapFsRepair;
void ZunoTrapEntry(int signal, siginfo_t* info, void* context);
void ZunoTrapDispatch(int signal, siginfo_t* info, void* context);
}

constexpr size_t TrapStackSize = 256 * 1024;  // room for a sanitizer's report as well
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr int FaultSignalCount = sizeof FaultSignals / sizeof FaultSignals[0];

static TrapTaker trapTaker;
static pid_t mainThreadId;
static pthread_t mainThread;
static struct sigaction previousActions[FaultSignalCount];
static struct sigaction previousSyscallAction;

// What InstallTrapHandler set up, for RepairTrapHandling to put back.
static struct {
  pid_t process;
  sigset_t mask;                 // the main thread's, as it was
  stack_t stack;                 // the alternate signal stack
  struct sigaction faultAction;  // the handler of the fault signals and SIGSYS
  struct sigaction interruptAction;
  struct sigaction continueAction;  // counts the continues, for the watchdog
  bool syscallsTrap;             // the system traps the main thread's system calls at the gate
  clockid_t processorClock;      // the main thread's processor-time clock
  bool processorClockKnown;
} trapSetup;

static int InterruptSignal() { return SIGRTMIN + 2; }

static TrapCause CauseOf(int signal) {
  switch (signal) {
    case SIGSEGV: return TrapSegmentation;
    case SIGBUS: return TrapBus;
    case SIGILL: return TrapIllegal;
    case SIGFPE: return TrapArithmetic;
    case SIGTRAP: return TrapBreakpoint;
    default: return TrapInterrupt;
  }
}

static void WriteText(const char* text) {
  for (size_t size = strlen(text); size;) {
    ssize_t written = write(STDERR_FILENO, text, size);
    if (written <= 0) return;
    text += written, size -= (size_t)written;
  }
}

static void WriteHex(uint64_t value) {
  char text[19] = "0x";
  int digits = 1;
  while (digits < 16 && (value >> (4 * digits))) ++digits;
  for (int i = 0; i < digits; ++i) text[2 + i] = "0123456789abcdef"[(value >> (4 * (digits - 1 - i))) & 15];
  text[2 + digits] = 0;
  WriteText(text);
}

// A fault of ZUNO's own code gets a line before it goes on (with only what a handler may call):
// guest code can cause one that the host cannot take back (it unmapped the region the host uses,
// or gave FS a copy of the host's thread pointer).
static void SayHostFault(int signal, const siginfo_t* info, const ucontext_t* context) {
  WriteText("zuno: host fault: ");
  switch (signal) {
    case SIGSEGV: WriteText("SIGSEGV"); break;
    case SIGBUS: WriteText("SIGBUS"); break;
    case SIGILL: WriteText("SIGILL"); break;
    case SIGFPE: WriteText("SIGFPE"); break;
    default: WriteText("SIGTRAP"); break;
  }
  WriteText(" in ZUNO's own code at ");
  WriteHex((uint64_t)context->uc_mcontext.gregs[REG_RIP]);
  if (signal == SIGSEGV || signal == SIGBUS) {
    WriteText(", address ");
    WriteHex((uint64_t)(uintptr_t)info->si_addr);
  }
  WriteText("; ZUNO cannot go on and ends\n");
}

static std::atomic<const char*> hostFaultFatalText;

void EndFatallyOnHostFault(const char* text) { hostFaultFatalText.store(text); }

// Hands a fault that is not the guest's to whoever handled it before; with nobody, the default
// action ends the process with this signal (raised now, delivered once the handler returns).
static void ChainTrap(int signal, siginfo_t* info, void* context) {
  if (info->si_code > 0) {
    SayHostFault(signal, info, static_cast<const ucontext_t*>(context));
    if (const char* text = hostFaultFatalText.load()) {
      WriteText("Fatal error: ");
      WriteText(text);
      WriteText("\n");
      _exit(1);
    }
  }
  for (int i = 0; i < FaultSignalCount; ++i) {
    if (FaultSignals[i] != signal) continue;
    const struct sigaction& previous = previousActions[i];
    if (previous.sa_flags & SA_SIGINFO) {
      previous.sa_sigaction(signal, info, context);
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
      return;
    }
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// The saved context's slots of the general registers, in encoding order.
constexpr int RegisterSlots[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                   REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};

static Trap ReadTrap(int signal, const siginfo_t* info, const ucontext_t* context) {
  const greg_t* regs = context->uc_mcontext.gregs;
  Trap trap = {};
  trap.cause = CauseOf(signal);
  trap.fromKernel = info->si_code > 0;
  trap.onMainThread = gettid() == mainThreadId;
  trap.interruptValue = (uint64_t)(uintptr_t)info->si_value.sival_ptr;
  trap.address = (uint64_t)(uintptr_t)info->si_addr;
  trap.trapNumber = (uint64_t)regs[REG_TRAPNO];
  trap.errorCode = (uint64_t)regs[REG_ERR];
  trap.rip = (uint64_t)regs[REG_RIP];
  trap.rsp = (uint64_t)regs[REG_RSP];
  trap.rax = (uint64_t)regs[REG_RAX];
  trap.rflags = (uint64_t)regs[REG_EFL];
  for (int i = 0; i < 16; ++i) trap.registers[i] = (uint64_t)regs[RegisterSlots[i]];
  return trap;
}

// A system call that the gate stopped: trap_entry.S has opened the gate and marked the call, so
// the same instruction (syscall, int 0x80 or sysenter: two bytes each) runs again at once.
static bool TakeGatedSyscall(int signal, const siginfo_t* info, ucontext_t* context) {
  if (signal != SIGSYS || info->si_code != SYS_USER_DISPATCH) return false;
  context->uc_mcontext.gregs[REG_RIP] -= 2;
  return true;
}

static void ChainSyscallTrap(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = previousSyscallAction;
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
  }
}

void ZunoTrapDispatch(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  if (signal == SIGSYS) {
    if (!TakeGatedSyscall(signal, info, uc)) ChainSyscallTrap(signal, info, context);
    return;
  }
  bool interrupt = signal == InterruptSignal();
  // An interrupt signal that this process did not queue means nothing here.
  if (interrupt && (info->si_code != SI_QUEUE || info->si_pid != getpid())) return;
  Trap trap = ReadTrap(signal, info, uc);
  if (trapTaker(&trap)) {
    greg_t* regs = uc->uc_mcontext.gregs;
    regs[REG_RIP] = (greg_t)trap.rip;
    regs[REG_RSP] = (greg_t)trap.rsp;
    regs[REG_RAX] = (greg_t)trap.rax;
    regs[REG_EFL] = (greg_t)trap.rflags;
    return;
  }
  if (interrupt || TakeLeftBreakpointTrap(signal, info, uc)) return;
  ChainTrap(signal, info, context);
}

static bool InstallTrapStack() {
  uintptr_t low = MapGuardedStack(TrapStackSize, 0);
  if (!low) return false;
  stack_t stack = {};
  stack.ss_sp = reinterpret_cast<void*>(low);
  stack.ss_size = TrapStackSize;
  if (sigaltstack(&stack, nullptr) != 0) return false;
  trapSetup.stack = stack;
  zunoTrapStackLow = low;
  zunoTrapStackHigh = low + TrapStackSize;
  return true;
}

static uint64_t ReadFsBase() {
  unsigned long base = 0;
  syscall(SYS_arch_prctl, ARCH_GET_FS, &base);
  return base;
}

static std::atomic<uint64_t> processContinues;

static void CountContinue(int) { processContinues.fetch_add(1, std::memory_order_relaxed); }

bool InstallTrapHandler(TrapTaker taker) {
  if (!InstallTrapStack()) return false;
  trapTaker = taker;
  mainThreadId = gettid();
  mainThread = pthread_self();
  trapSetup.processorClockKnown = pthread_getcpuclockid(mainThread, &trapSetup.processorClock) == 0;
  zunoTrapFsBase = ReadFsBase();
  zunoTrapFsRepair = UserFsBaseWritable();
  struct sigaction action = {};
  action.sa_sigaction = ZunoTrapEntry;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;  // the guest's stack pointer may be garbage
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, InterruptSignal());
  for (int i = 0; i < FaultSignalCount; ++i) sigaction(FaultSignals[i], &action, &previousActions[i]);
  sigaction(SIGSYS, &action, &previousSyscallAction);
  trapSetup.faultAction = action;
  action.sa_flags |= SA_RESTART;
  sigaction(InterruptSignal(), &action, nullptr);
  trapSetup.interruptAction = action;
  struct sigaction continued = {};
  continued.sa_handler = CountContinue;
  continued.sa_flags = SA_RESTART;
  sigemptyset(&continued.sa_mask);
  sigaction(SIGCONT, &continued, nullptr);
  trapSetup.continueAction = continued;
  trapSetup.process = getpid();
  sigset_t continues;
  sigemptyset(&continues);
  sigaddset(&continues, SIGCONT);
  pthread_sigmask(SIG_BLOCK, &continues, nullptr);
  pthread_sigmask(SIG_SETMASK, nullptr, &trapSetup.mask);
  trapSetup.syscallsTrap =
      prctl(PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, 0, 0, &zunoSyscallGate) == 0;
  return true;
}

// Installs `wanted` for `signal` unless it is there already.
static void KeepAction(int signal, const struct sigaction& wanted) {
  struct sigaction now;
  if (sigaction(signal, nullptr, &now) != 0) return;
  bool same = (now.sa_flags & SA_SIGINFO) ? now.sa_sigaction == wanted.sa_sigaction
                                          : now.sa_handler == wanted.sa_handler;
  if (same && now.sa_flags == wanted.sa_flags) return;
  sigaction(signal, &wanted, nullptr);
}

static void KeepAlternateStack() {
  stack_t now;
  if (sigaltstack(nullptr, &now) != 0) return;
  if (now.ss_sp == trapSetup.stack.ss_sp && now.ss_size == trapSetup.stack.ss_size && now.ss_flags == 0) return;
  sigaltstack(&trapSetup.stack, nullptr);
}

bool RepairTrapHandling() {
  if (getpid() != trapSetup.process) return false;
  pthread_sigmask(SIG_SETMASK, &trapSetup.mask, nullptr);
  for (int signal : FaultSignals) KeepAction(signal, trapSetup.faultAction);
  KeepAction(SIGSYS, trapSetup.faultAction);
  KeepAction(InterruptSignal(), trapSetup.interruptAction);
  KeepAction(SIGCONT, trapSetup.continueAction);
  if (brokenPipesIgnored) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    KeepAction(SIGPIPE, ignore);
  }
  KeepAlternateStack();
  // Guest code may have switched the trap off (prctl); switching it on again costs no more.
  if (trapSetup.syscallsTrap) {
    prctl(PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, 0, 0, &zunoSyscallGate);
    zunoGuestSyscalled = 0;
  }
  return true;
}

void TakeContinuesOnThisThread() {
  sigset_t continues;
  sigemptyset(&continues);
  sigaddset(&continues, SIGCONT);
  pthread_sigmask(SIG_UNBLOCK, &continues, nullptr);
}

uint64_t ProcessContinueCount() { return processContinues.load(std::memory_order_relaxed); }

uint64_t MainThreadProcessorNanoseconds() {
  timespec time;
  if (!trapSetup.processorClockKnown || clock_gettime(trapSetup.processorClock, &time) != 0) return 0;
  return (uint64_t)time.tv_sec * 1000000000u + (uint64_t)time.tv_nsec;
}

bool InterruptMainThread(uint64_t value) {
  sigval payload;
  payload.sival_ptr = reinterpret_cast<void*>((uintptr_t)value);
  // glibc answers ESRCH once the kernel has cleared the thread's id, which it does when the
  // thread ends, by whatever means (an exit system call included).
  return pthread_sigqueue(mainThread, InterruptSignal(), payload) != ESRCH;
}

uint64_t MainThreadFsBase() { return zunoTrapFsBase; }

bool UserFsBaseWritable() { return (getauxval(AT_HWCAP2) & HWCAP2_FSGSBASE) != 0; }
