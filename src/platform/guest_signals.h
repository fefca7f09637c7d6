// Traps of the main thread while it runs guest code: CPU faults, and the watchdog's interrupt.
#pragma once
#include <cstdint>

enum TrapCause : uint32_t {
  TrapSegmentation,  // SIGSEGV
  TrapBus,           // SIGBUS
  TrapIllegal,       // SIGILL
  TrapArithmetic,    // SIGFPE
  TrapBreakpoint,    // SIGTRAP
  TrapInterrupt,     // the watchdog's signal, sent by InterruptMainThread
  TrapException,     // Windows: an exception raised in a system function guest code called,
                     // which nothing it called handled (rip: the guest's return address)
};

// What the handler saw. A taker may rewrite rip, rsp, rax and rflags: the thread resumes there.
struct Trap {
  TrapCause cause;
  bool fromKernel;        // raised by the CPU, not sent by a process
  bool onMainThread;      // the thread that called InstallTrapHandler
  uint64_t interruptValue;  // TrapInterrupt: the value given to InterruptMainThread
  uint64_t address;       // the faulting data address (si_addr)
  uint64_t trapNumber;    // x86 exception vector (14 = page fault, 13 = general protection)
  uint64_t errorCode;     // x86 error code (page faults: bit 1 write, bit 4 instruction fetch)
  uint64_t rip, rsp, rax, rflags;
  // The general registers as the trap found them, in encoding order: rax, rcx, rdx, rbx, rsp,
  // rbp, rsi, rdi, r8-r15 (for the report; a taker rewrites the fields above).
  uint64_t registers[16];
  uint32_t hostCode;      // the host's own code for the trap (Windows: the exception code)
  bool midDispatch;       // an interrupt that found the host dispatching a trap: never unwind it
};

// True when the taker took the trap (the thread resumes with the rewritten registers), false when
// it is not the taker's: a fault then goes on to the handler that was installed before, so that a
// host bug still crashes as it would have (or is reported by a sanitizer). Interrupts never do.
using TrapTaker = bool (*)(Trap* trap);

// Installs `taker` for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and the interrupt signal, on an
// alternate signal stack of the calling thread, which becomes the main thread. Call once.
// Before any C++ runs, the handler clears AC and puts back the main thread's FS base (guest code
// may have changed either). False when the alternate stack cannot be had.
bool InstallTrapHandler(TrapTaker taker);

// From any thread: interrupts the main thread with a TrapInterrupt carrying `value`. Restartable
// system calls restart; others on the main thread may return EINTR. False when the main thread
// has ended (guest code can end it with a system call of its own).
bool InterruptMainThread(uint64_t value);

// Guest code can change the main thread's signal state with system calls of its own (block every
// signal, reset a handler, drop the alternate stack) or fork the process. Where the system can
// make the main thread's system calls trap while zunoSyscallGate is 1 (Linux 5.11 and later),
// the bridge holds the gate at 1 while guest code runs: the first system call guest code makes
// traps once, sets zunoGuestSyscalled, opens the gate and then runs as it would have. Any trap
// handled while guest code runs opens the gate and sets the mark as well. After a call so
// marked (and before a thunk runs host code), the bridge has the state put back. Where the
// system cannot trap them, the mark stays set and every call is followed by the repair.
extern "C" uint8_t zunoSyscallGate;
extern "C" uint8_t zunoGuestSyscalled;

// Puts back what InstallTrapHandler set up (the main thread's signal mask, the handlers, the
// alternate stack, the system-call trap) and the ignored SIGPIPE, where guest code changed it,
// and clears zunoGuestSyscalled. False, with nothing done, in a copy of the process that guest
// code made (fork), which must end at once: it shares the window, timers and files with ZUNO.
bool RepairTrapHandling();

// The processor time the main thread (the one that installed the handler) has used, in
// nanoseconds, read from any thread: it does not grow while the thread waits or the process is
// stopped. 0 before InstallTrapHandler.
uint64_t MainThreadProcessorNanoseconds();

// How often the process has been continued after a stop (SIGCONT) since InstallTrapHandler;
// read from any thread. Windows, where nothing stops a process but a debugger: always 0.
uint64_t ProcessContinueCount();

// Makes the calling thread the one that takes the continues, the only one that does not block
// SIGCONT (the main thread blocks it from InstallTrapHandler on, and the threads it starts after,
// and those of StartDetachedThread, inherit that): the count is then up to date before this
// thread runs again after a stop. Windows: nothing.
void TakeContinuesOnThisThread();

// The FS base (thread-local storage) of the thread that installed the handler, and whether user
// code can change it with a single instruction (wrfsbase), so that the host must put it back.
uint64_t MainThreadFsBase();
bool UserFsBaseWritable();
