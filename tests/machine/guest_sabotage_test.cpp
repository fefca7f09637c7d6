// Guest code that changes what the host's fault handling rests on (the main thread's signal mask,
// the handlers, the alternate stack, the system-call trap) or forks the process, and returns as
// if nothing happened. The host puts its state back after the call: the next program's fault is
// still reported and its endless loop still stopped, and a copy of the process ends as soon as
// it comes back into the host. Each case runs in a fresh process (death tests re-execute): a
// state left broken kills the process that has it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "guest_code.h"
#include "machine/events.h"
#include "machine/guest_guard.h"

using namespace asmjit;

namespace {

constexpr uintptr_t SabotageData = LogArea + 0x100;  // what the system calls below read

// One system call, its arguments in the System V registers as the kernel takes them.
void EmitSyscall(x86::Assembler& a, uint32_t number, uint64_t first, uint64_t second, uint64_t third = 0,
                 uint64_t fourth = 0) {
  a.mov(x86::eax, number);
  a.mov(x86::rdi, first);
  a.mov(x86::rsi, second);
  a.mov(x86::rdx, third);
  a.mov(x86::r10, fourth);
  a.syscall();
}

int InterruptSignal() { return SIGRTMIN + 2; }

struct Sabotage {
  const char* name;
  void (*emit)(x86::Assembler& a);
};

// SabotageData holds a full signal set, then a zero kernel sigaction (SIG_DFL), then one whose
// handler is SIG_IGN, then a stack_t that disables the alternate stack.
const Sabotage sabotages[] = {
    {"BlockEverySignal", [](x86::Assembler& a) { EmitSyscall(a, SYS_rt_sigprocmask, SIG_BLOCK, SabotageData, 0, 8); }},
    {"DefaultSegmentationAction",
     [](x86::Assembler& a) { EmitSyscall(a, SYS_rt_sigaction, SIGSEGV, SabotageData + 0x10, 0, 8); }},
    {"DefaultActionForEveryFault",
     [](x86::Assembler& a) {
       for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS})
         EmitSyscall(a, SYS_rt_sigaction, signal, SabotageData + 0x10, 0, 8);
     }},
    {"IgnoreTheInterrupt",
     [](x86::Assembler& a) { EmitSyscall(a, SYS_rt_sigaction, (uint64_t)InterruptSignal(), SabotageData + 0x30, 0, 8); }},
    {"DisableTheAlternateStack", [](x86::Assembler& a) { EmitSyscall(a, SYS_sigaltstack, SabotageData + 0x50, 0); }},
    // The code's page left writable only: the next program would fault on its first byte.
    {"CodeAreaMadeReadWrite",
     [](x86::Assembler& a) { EmitSyscall(a, SYS_mprotect, CodeArea, 0x2000, PROT_READ | PROT_WRITE); }},
    // The system-call trap switched off first, so that nothing would notice the blocking after.
    {"TrapOffThenBlockNextCall",
     [](x86::Assembler& a) {
       EmitSyscall(a, SYS_prctl, 59 /* PR_SET_SYSCALL_USER_DISPATCH */, 0 /* off */);
     }},
};

void PlaceSabotageData() {
  std::memset(reinterpret_cast<void*>(SabotageData), 0, 0x70);
  *reinterpret_cast<uint64_t*>(SabotageData) = ~uint64_t(0);
  *reinterpret_cast<uint64_t*>(SabotageData + 0x30) = (uint64_t)(uintptr_t)SIG_IGN;
  *reinterpret_cast<int*>(SabotageData + 0x50 + 8) = SS_DISABLE;
}

void RunSabotage(const Sabotage& sabotage) {
  PlaceGuest([&](x86::Assembler& a, Label) {
    sabotage.emit(a);
    a.ret();
  });
  HostHooks[SlotTick](30, 1);
}

// The sabotage, then a program that reads address 0, the sabotage again, then an endless loop.
[[noreturn]] void SabotageThenFaultAndHang(const Sabotage& sabotage) {
  alarm(20);  // a loop never stopped fails the test instead of hanging it
  SetGuestDeadline(100);
  PlaceSabotageData();
  bool blockAfter = std::strcmp(sabotage.name, "TrapOffThenBlockNextCall") == 0;
  for (int round = 0; round < 2; ++round) {
    RunSabotage(sabotage);
    if (blockAfter) RunSabotage(sabotages[0]);
    if (round == 0) {
      PlaceGuest([](x86::Assembler& a, Label) { a.mov(x86::rax, x86::qword_ptr(0)); a.ret(); });
    } else {
      PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); });
    }
    HostHooks[SlotTick](30, 1);
    TrapCause wanted = round == 0 ? TrapSegmentation : TrapInterrupt;
    if (lastGuestStop.cause != wanted || (round == 0 && lastGuestStop.address != 0)) {
      std::fprintf(stderr, "round %d ended by cause %u at address 0x%llx\n", round, (unsigned)lastGuestStop.cause,
                   (unsigned long long)lastGuestStop.address);
      std::_Exit(3);
    }
  }
  std::fprintf(stderr, "fault and hang both stopped\n");
  std::_Exit(0);
}

TEST(GuestSabotageDeathTest, SignalStateThatGuestCodeChangesIsPutBackAfterTheCall) {
  for (const Sabotage& sabotage : sabotages) {
    SCOPED_TRACE(sabotage.name);
    EXPECT_EXIT(SabotageThenFaultAndHang(sabotage), testing::ExitedWithCode(0), "fault and hang both stopped");
  }
}

// Guest code that unmaps the region leaves the host nothing to run on: the host's own fault on
// it ends ZUNO with a line that says so, not a bare SIGSEGV.
[[noreturn]] void UnmapTheRegion() {
  PlaceGuest([](x86::Assembler& a, Label) {
    EmitSyscall(a, SYS_munmap, 0x30000, 0x8000, 0);
    a.ret();
  });
  HostHooks[SlotTick](30, 1);
  HostHooks[SlotTick](30, 1);
  std::_Exit(0);
}

TEST(GuestSabotageDeathTest, AnUnmappedRegionEndsZunoWithAHostFaultLine) {
  EXPECT_EXIT(UnmapTheRegion(), testing::KilledBySignal(SIGSEGV), "zuno: host fault: SIGSEGV in ZUNO's own code at 0x");
}

bool blitSawBlockedSignals;

int BlitThatLooksAtTheMask() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  blitSawBlockedSignals = sigismember(&mask, SIGSEGV) || sigismember(&mask, InterruptSignal());
  return 0;
}

// Host code behind blit runs with the host's signal state, whatever guest code did before it.
TEST(GuestSabotageTest, BlitRunsWithTheHostsSignalMask) {
  ResetGuestWorld();
  PlaceSabotageData();
  ChangeHooks([](MachineHooks& hooks) { hooks.blit = BlitThatLooksAtTheMask; });
  PlaceGuest([](x86::Assembler& a, Label) {
    sabotages[0].emit(a);
    a.sub(x86::rsp, 8);
    a.call(x86::qword_ptr(blitAddress));
    a.add(x86::rsp, 8);
    a.ret();
  });
  HostHooks[SlotTick](30, 1);
  EXPECT_FALSE(blitSawBlockedSignals);
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGSEGV));
}

pid_t hostProcess;

int BlitOfTheHostOnly() {
  if (getpid() != hostProcess) _exit(55);  // host code ran in the copy
  return 0;
}

// Guest code forks, and both processes call blit and return. The copy ends at its first way
// back into the host (the blit), with status 0 and a line; the host goes on, its watchdog intact.
[[noreturn]] void ForkInGuestCode(bool viaBlit) {
  alarm(20);
  SetGuestDeadline(100);
  hostProcess = getpid();
  ChangeHooks([](MachineHooks& hooks) { hooks.blit = BlitOfTheHostOnly; });
  PlaceGuest([viaBlit](x86::Assembler& a, Label) {
    a.mov(x86::eax, SYS_fork);
    a.syscall();
    a.mov(x86::qword_ptr(LogArea), x86::rax);
    if (viaBlit) {
      a.sub(x86::rsp, 8);
      a.call(x86::qword_ptr(blitAddress));
      a.add(x86::rsp, 8);
    }
    a.ret();
  });
  HostHooks[SlotTick](30, 1);
  if (getpid() != hostProcess) std::_Exit(56);  // the copy went on in the host
  int status = 0;
  pid_t child = (pid_t)LogQword(0);
  if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the copy ended with status %d\n", status);
    std::_Exit(3);
  }
  PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); });
  HostHooks[SlotTick](30, 1);
  if (lastGuestStop.cause != TrapInterrupt) std::_Exit(4);
  std::fprintf(stderr, "the host went on\n");
  std::_Exit(0);
}

TEST(GuestSabotageDeathTest, ACopyMadeByGuestCodeEndsWhenItComesBackIntoTheHost) {
  for (bool viaBlit : {false, true}) {
    SCOPED_TRACE(viaBlit ? "through blit" : "by returning");
    EXPECT_EXIT(ForkInGuestCode(viaBlit), testing::ExitedWithCode(0),
                "the copy ends as it comes back into ZUNO(.|\n)*the host went on");
  }
}

}  // namespace
