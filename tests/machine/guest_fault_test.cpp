// Guest code that faults or runs on, on Linux: the fault classes, frames far beyond the stack,
// hangs of every kind, queued interrupts, faults that are not guest code's, and nothing leaked
// however often it happens. Each class ended, reported and survived: fault_class_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "guest_code.h"
#include "guest_faults.h"
#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "machine/main_loop.h"
#include "platform/process.h"

using namespace asmjit;
using testing::HasSubstr;

extern "C" uint64_t CallWithSentinels(EventEntry entry, uint32_t a, uint32_t b);

namespace {

const FaultCase faultCaseTable[] = {
    {"Read", "SIGSEGV", "reading 0x10", [](x86::Assembler& a, Label m) { a.bind(m); a.mov(x86::rax, x86::qword_ptr(0x10)); a.ret(); }, 0},
    {"Write", "SIGSEGV", "writing 0x18", [](x86::Assembler& a, Label m) { a.bind(m); a.mov(x86::qword_ptr(0x18), x86::rax); a.ret(); }, 0},
    {"Execute", "SIGSEGV", "executing 0x1000", [](x86::Assembler& a, Label) { a.mov(x86::eax, 0x1000); a.call(x86::rax); a.ret(); }, 0x1000},
    {"UnmappedStackPointer", "SIGSEGV", "writing 0x1fff8",
     [](x86::Assembler& a, Label m) { a.mov(x86::esp, 0x20000); a.bind(m); a.push(x86::rax); a.ret(); }, 0},
    {"NonCanonicalStackPointer", "SIGBUS", "stack fault",  // #SS, which Linux reports as SIGBUS
     [](x86::Assembler& a, Label m) { a.mov(x86::rsp, 0xDEAD0000DEAD0000ull); a.bind(m); a.push(x86::rax); a.ret(); }, 0},
    {"NonCanonicalAddress", "SIGSEGV", "protection fault",
     [](x86::Assembler& a, Label m) { a.mov(x86::rax, 0xDEAD0000DEAD0000ull); a.bind(m); a.mov(x86::rax, x86::qword_ptr(x86::rax)); a.ret(); }, 0},
    {"RunawayRecursion", "SIGSEGV", "writing", [](x86::Assembler& a, Label m) { a.bind(m); a.call(m); }, 0},
    {"IllegalInstruction", "SIGILL", "illegal instruction", [](x86::Assembler& a, Label m) { a.bind(m); a.ud2(); }, 0},
    {"DivisionByZero", "SIGFPE", "arithmetic", [](x86::Assembler& a, Label m) { a.xor_(x86::ecx, x86::ecx); a.bind(m); a.div(x86::ecx); a.ret(); }, 0},
    {"Breakpoint", "SIGTRAP", "breakpoint (int3)", [](x86::Assembler& a, Label m) { a.nop(); a.bind(m); a.int3(); a.ret(); }, 0},
    {"BreakpointIntN", "SIGTRAP", "breakpoint (int3)", [](x86::Assembler& a, Label m) { a.nop(); a.bind(m); a.int_(3); a.ret(); }, 0},
    {"SingleStep", "SIGTRAP", "single-step", [](x86::Assembler& a, Label m) { SetFlagBits(a, 0x100); a.nop(); a.bind(m); a.nop(); a.ret(); }, 0},
    // TF still set at the ret: the trap lands in the host, which the report must not show.
    {"TrapFlagAtReturn", "SIGTRAP", "returned with the trap flag", [](x86::Assembler& a, Label) { SetFlagBits(a, 0x100); a.ret(); }, 0},
    {"TrapFlagAtBlit", "SIGTRAP", "called a host function with the trap flag",
     [](x86::Assembler& a, Label m) {
       a.sub(x86::rsp, 8);
       SetFlagBits(a, 0x100);
       a.call(x86::qword_ptr(blitAddress));
       a.bind(m);
       a.add(x86::rsp, 8);
       a.ret();
     }, 0, true},
    {"AlignmentCheck", "SIGBUS", "misaligned access",
     [](x86::Assembler& a, Label m) { SetFlagBits(a, 0x40000); a.bind(m); a.mov(x86::eax, x86::dword_ptr(0x33001)); a.ret(); }, 0},
    {"EndlessLoop", "Timeout", "still running after", [](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); }, 0},
};

}  // namespace

const std::span<const FaultCase> faultCases = faultCaseTable;

namespace {

// A local buffer far larger than the 1 MiB stack, cleared from its lowest byte up: the first
// store must fault on inaccessible space, not land on host memory below the stack (the signal
// stack, the watchdog's stack) and wreck it. A hang afterwards is still stopped, and the next
// program runs.
TEST_F(GuestFaultTest, AFrameFarBeyondTheStackFaultsWithoutHarmingTheHost) {
  for (uint32_t frame : {0x150000u, 64u << 20, 255u << 20}) {
    SCOPED_TRACE(frame);
    uint64_t clear = PlaceGuest([frame](x86::Assembler& a, Label m) {
      a.push(x86::rdi);
      a.sub(x86::rsp, frame);
      a.mov(x86::rdi, x86::rsp);
      a.mov(x86::ecx, frame);
      a.xor_(x86::eax, x86::eax);
      a.bind(m);
      a.rep().stosb();
      a.add(x86::rsp, frame);
      a.pop(x86::rdi);
      a.ret();
    });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    HostHooks[SlotTick](30, 1);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "fault = SIGSEGV at " + Hex(clear) + "\n");
    EXPECT_THAT(err, HasSubstr("below the end of the 1 MiB stack"));

    PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); });
    testing::internal::CaptureStdout();
    HostHooks[SlotTick](30, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("fault = Timeout at 0x", 0), 0u);

    *reinterpret_cast<uint32_t*>(CallCounter) = 0;
    PlaceGuest([](x86::Assembler& a, Label) { a.inc(x86::dword_ptr(CallCounter)); a.ret(); });
    for (int i = 0; i < 3; ++i) HostHooks[SlotTick](30, 1);
    EXPECT_EQ(Calls(), 3u);
  }
}

// Counters of what a fault might leak.
struct Footprint {
  long residentPages;
  sigset_t blocked;
  stack_t alternateStack;
  uint64_t hostRsp;
};

Footprint TakeFootprint() {
  Footprint footprint = {};
  // Read without stdio: a FILE of its own would change what it measures (more so under ASan).
  char text[128] = {};
  int fd = open("/proc/self/statm", O_RDONLY);
  ssize_t length = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
  if (fd >= 0) close(fd);
  long size = 0;
  if (length <= 0 || std::sscanf(text, "%ld %ld", &size, &footprint.residentPages) != 2) footprint.residentPages = -1;
  pthread_sigmask(SIG_SETMASK, nullptr, &footprint.blocked);
  sigaltstack(nullptr, &footprint.alternateStack);
  footprint.hostRsp = guestControl.hostRsp;
  return footprint;
}

void ExpectSameFootprint(const Footprint& before, const Footprint& after) {
  EXPECT_LE(after.residentPages - before.residentPages, 4) << "resident set grew";
  for (int signal = 1; signal < SIGRTMAX; ++signal)
    EXPECT_EQ(sigismember(&before.blocked, signal), sigismember(&after.blocked, signal)) << "signal " << signal;
  EXPECT_EQ(before.alternateStack.ss_sp, after.alternateStack.ss_sp);
  EXPECT_EQ(before.alternateStack.ss_flags, after.alternateStack.ss_flags);
  EXPECT_EQ(before.hostRsp, after.hostRsp) << "host stack position of the guest entry moved";
}

// One fault class per test, so that the classes run side by side.
class RepeatedFaultTest : public GuestFaultTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(RepeatedFaultTest, TenThousandFaultsInARowLeakNothing) {
  const FaultCase& fault = GetParam();
  bool timeout = std::string(fault.report) == "Timeout";
  if (timeout) SetGuestDeadline(2);
  int rounds = timeout ? 200 : 10000;  // a timeout takes its deadline each time
  PlaceGuest(fault.emit);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  uint64_t changed = 0;
  auto deliver = [&](int i) {
    ReleaseGuestHold();
    const EventKind& event = eventKinds[i % 4];
    changed |= CallWithSentinels(EntryOf(event.slot), event.a, 0);
  };
  const int warmUp = 1000;  // first-touch pages and lazy binding, of the measurement too
  TakeFootprint();
  for (int i = 0; i < warmUp; ++i) deliver(i);
  uint64_t stops = guestStopCount;
  Footprint before = TakeFootprint();
  for (int i = 0; i < rounds; ++i) deliver(i);
  Footprint after = TakeFootprint();
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(guestStopCount - stops, (uint64_t)rounds);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), rounds + warmUp);
  EXPECT_EQ(changed, 0u);
  ExpectSameFootprint(before, after);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, RepeatedFaultTest, testing::ValuesIn(faultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

int sleepingBlits;
int SleepingBlit() {
  ++sleepingBlits;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));  // like waiting for the vertical blank
  return 0;
}

uint64_t PlaceBlitLoop(uint64_t* loopEnd) {
  uint64_t loop = PlaceGuest([](x86::Assembler& a, Label m) {
    a.sub(x86::rsp, 8);
    a.bind(m);
    a.call(x86::qword_ptr(blitAddress));
    a.jmp(m);
  });
  *loopEnd = loop + 7 + 2;  // call [abs32] and a short jmp
  return loop;
}

// How soon after its deadline a hung call is stopped: the watchdog sees it within a sight period
// and then samples it once a period (50 ms each at the real deadline), and on a loaded machine
// each of those wake-ups comes a little late (2108 and 2116 ms were seen at the 2000 ms deadline).
constexpr int64_t StopLatencyMs = 150;

struct TimeoutCase {
  const char* name;
  uint32_t deadline;
  bool blitLoop;
  int (*blit)();
};

class GuestTimeoutTest : public GuestFaultTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(GuestTimeoutTest, StopsTheCallSoonAfterTheDeadline) {
  const TimeoutCase& c = GetParam();
  SetGuestDeadline(c.deadline);
  ChangeHooks([&](MachineHooks& hooks) { hooks.blit = c.blit; });
  sleepingBlits = 0;
  uint64_t loopEnd = 0;
  uint64_t loop = c.blitLoop ? PlaceBlitLoop(&loopEnd) : PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); });
  if (!c.blitLoop) loopEnd = loop + 2;
  testing::internal::CaptureStdout();
  auto start = std::chrono::steady_clock::now();
  HostHooks[SlotTick](30, 1);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(elapsed.count(), c.deadline);
  EXPECT_LE(elapsed.count(), c.deadline + StopLatencyMs);
  EXPECT_EQ(out.rfind("fault = Timeout at 0x", 0), 0u) << out;
  EXPECT_GE(lastGuestStop.rip, loop);
  EXPECT_LE(lastGuestStop.rip, loopEnd);
  if (c.blit == SleepingBlit) {
    EXPECT_GT(sleepingBlits, 10);
  }
}

int ReturnAtOnce() { return 0; }

INSTANTIATE_TEST_SUITE_P(
    Loops, GuestTimeoutTest,
    testing::Values(TimeoutCase{"EndlessLoopRealDeadline", DefaultGuestDeadlineMs, false, ReturnAtOnce},
                    TimeoutCase{"BlitLoopRealDeadline", DefaultGuestDeadlineMs, true, SleepingBlit},
                    TimeoutCase{"TightBlitLoop", ShortDeadlineMs, true, ReturnAtOnce},
                    TimeoutCase{"SleepingBlitLoop", ShortDeadlineMs, true, SleepingBlit}),
    [](const testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

// A guest that makes a system call before each blit has the host put its signal state back in
// every blit, before the host function. A stop that comes meanwhile must wait for the host call
// to end, like one during the host function: ended there, the host would be left half repaired
// and the report would point into the host's own code.
TEST_F(GuestFaultTest, AStopDuringTheRepairBeforeABlitWaitsForTheBlitsEnd) {
  uint64_t loop = PlaceGuest([](x86::Assembler& a, Label m) {
    a.sub(x86::rsp, 8);
    a.bind(m);
    a.mov(x86::eax, SYS_getpid);
    a.syscall();
    a.call(x86::qword_ptr(blitAddress));
    a.jmp(m);
  });
  uint64_t loopEnd = loop + 5 + 2 + 7 + 2;  // mov eax, syscall, call [abs32], short jmp
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ReleaseGuestHold();
    testing::internal::CaptureStdout();
    HostHooks[SlotTick](30, 1);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.rfind("fault = Timeout at 0x", 0), 0u) << out;
    ASSERT_GE(lastGuestStop.rip, loop) << out;
    ASSERT_LE(lastGuestStop.rip, loopEnd) << out;
  }
}

// While the host idles, each pass of the main loop pushes the watch back and the watchdog
// sleeps on; a call that hangs right after such a stretch must still be stopped on time: a tick
// after idle passes (which keep the timer far ahead, the tick's start noted), or an input event
// after passes that handle messages (the timer one sight period ahead).
TEST_F(GuestFaultTest, AHangRightAfterAnIdleStretchIsStoppedOnTime) {
  for (bool messages : {false, true}) {
    for (uint32_t deadline : {ShortDeadlineMs, DefaultGuestDeadlineMs}) {
      SCOPED_TRACE(testing::Message() << deadline << (messages ? " ms, after passes with messages" : " ms, after idle passes"));
      SetGuestDeadline(deadline);
      uint64_t loop = PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); });
      for (int i = 0; i < 300; ++i) {  // passes far closer together than the watchdog's period
        PushBackGuestWatch(ClockNanoseconds(), messages);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      testing::internal::CaptureStdout();
      auto start = std::chrono::steady_clock::now();
      if (messages) {
        HostHooks[SlotMouseDown](0, 0);
      } else {
        uint64_t now = ClockNanoseconds();
        DeliverTick(30, now, now);
      }
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      std::string out = testing::internal::GetCapturedStdout();
      EXPECT_GE(elapsed.count(), deadline);
      EXPECT_LE(elapsed.count(), deadline + StopLatencyMs);
      EXPECT_EQ(out.rfind("fault = Timeout at 0x", 0), 0u) << out;
      EXPECT_EQ(lastGuestStop.rip, loop);
    }
  }
}

// A pause of the whole process (SIGSTOP then SIGCONT, as Ctrl+Z and fg do, or a debugger's stop)
// is not time the call ran. A child process stops this one once the call has made `blitsBefore`
// blits, for PauseMs, then lets it go on: longer than the deadline and than the watchdog's own
// measure of a pause (250 ms).
// The deadline leaves the 60 ms handler below room for a loaded machine, whose 1 ms sleeps can
// take several.
constexpr uint32_t PauseDeadlineMs = 400;
constexpr int PauseMs = 500;

// Counted in memory the child shares, so that it stops this process inside the call. The nth
// blit of a call returns n ms after the call's first: 60 sleeps of 1 ms each would each wake
// late on a busy machine, and add up to more than the deadline (a Timeout at load 34).
volatile uint32_t* pausableBlits;
std::chrono::steady_clock::time_point pausableCallStart;
int PausableBlit() {
  uint32_t done = *pausableBlits;
  if (done == 0) pausableCallStart = std::chrono::steady_clock::now();
  *pausableBlits = done + 1;
  std::this_thread::sleep_until(pausableCallStart + std::chrono::milliseconds(done + 1));
  return 0;
}

// While stopped, this process is in a process group of its own, whose parent (ctest, a shell) is
// in another: a group orphaned with a stopped member (the shell that started ctest exits
// meanwhile) is sent SIGHUP, which would end this process and every test beside it.
struct Pause {
  pid_t stopper;
  pid_t group;
};

Pause PauseDuringCall(uint32_t blitsBefore) {
  if (!pausableBlits) {
    void* shared = mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    pausableBlits = static_cast<volatile uint32_t*>(shared);
  }
  *pausableBlits = 0;
  ChangeHooks([](MachineHooks& hooks) { hooks.blit = PausableBlit; });
  Pause pause{0, getpgrp()};
  setpgid(0, 0);  // fails only for a session leader, whose group has no member to orphan it
  pid_t parent = getpid();
  pause.stopper = fork();
  if (pause.stopper != 0) return pause;
  for (int waited = 0; *pausableBlits < blitsBefore; ++waited) {
    if (waited == 10000) _exit(1);  // the call never came: the test sees no pause
    usleep(200);
  }
  kill(parent, SIGSTOP);
  timespec paused{PauseMs / 1000, (PauseMs % 1000) * 1000000L};
  nanosleep(&paused, nullptr);
  kill(parent, SIGCONT);
  _exit(0);
}

void EndPause(const Pause& pause) {
  waitpid(pause.stopper, nullptr, 0);
  setpgid(0, pause.group);
}

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A 60 ms handler, as the main loop's tick (its start noted) and as a call first seen by the
// watchdog, paused at several points of the call and so of the watchdog's period: never a
// Timeout.
TEST_F(GuestFaultTest, APauseOfTheProcessDuringACallIsNotAHang) {
  SetGuestDeadline(PauseDeadlineMs);
  PlaceGuest([](x86::Assembler& a, Label m) {
    a.push(x86::rbx);
    a.mov(x86::ebx, 60);  // 60 blits of about 1 ms each
    a.bind(m);
    a.call(x86::qword_ptr(blitAddress));
    a.dec(x86::ebx);
    a.jnz(m);
    a.pop(x86::rbx);
    a.inc(x86::dword_ptr(CallCounter));
    a.ret();
  });
  uint64_t stops = guestStopCount;
  for (bool noted : {true, false}) {
    for (uint32_t blitsBefore : {1u, 8u, 15u, 22u, 29u}) {
      SCOPED_TRACE(testing::Message() << (noted ? "the tick" : "another call") << ", paused after "
                                      << blitsBefore << " blits");
      Pause pause = PauseDuringCall(blitsBefore);
      auto start = std::chrono::steady_clock::now();
      if (noted) {
        uint64_t now = ClockNanoseconds();
        DeliverTick(30, now, now);
      } else {
        HostHooks[SlotTick](30, 1);
      }
      int64_t elapsed = MillisecondsSince(start);
      EndPause(pause);
      EXPECT_GE(elapsed, PauseMs) << "the pause missed the call";
    }
  }
  EXPECT_EQ(guestStopCount - stops, 0u);
  EXPECT_EQ(Calls(), 10u);
}

// A real hang paused on its way is stopped once it has run for a deadline, the pause aside.
TEST_F(GuestFaultTest, AHangPausedOnItsWayIsStoppedAfterADeadlineOfItsRunTime) {
  SetGuestDeadline(PauseDeadlineMs);
  uint64_t loop = 0;
  auto placeHang = [&loop] {
    loop = PlaceGuest([](x86::Assembler& a, Label m) {
      a.sub(x86::rsp, 8);
      a.call(x86::qword_ptr(blitAddress));  // the child's sign that the call runs
      a.bind(m);
      a.jmp(m);
    });
  };
  for (bool noted : {true, false}) {
    SCOPED_TRACE(noted ? "the tick" : "another call");
    placeHang();
    Pause pause = PauseDuringCall(1);
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    if (noted) {
      uint64_t now = ClockNanoseconds();
      DeliverTick(30, now, now);
    } else {
      HostHooks[SlotTick](30, 1);
    }
    int64_t elapsed = MillisecondsSince(start);
    std::string out = testing::internal::GetCapturedStdout();
    EndPause(pause);
    // A few milliseconds either side of the pause's edges are the watchdog's to count or not (599
    // ms was seen at load 39); a pause that counted would stop it 400 ms sooner.
    EXPECT_GE(elapsed, PauseMs + PauseDeadlineMs - 10);
    EXPECT_LE(elapsed, PauseMs + PauseDeadlineMs + 150);
    EXPECT_EQ(out.rfind("fault = Timeout at 0x", 0), 0u) << out;
    EXPECT_EQ(lastGuestStop.rip, loop);
  }
}

// A child process that stops this one for `stopMs`, lets it run for a fifth of that, and again,
// until EndStops, counting its rounds. The process is in a group of its own meanwhile, as for
// PauseDuringCall.
struct StopRounds {
  uint32_t end;
  uint32_t rounds;  // the continues sent so far
};
volatile StopRounds* stopRounds;

Pause StopParentAgainAndAgain(int stopMs) {
  if (!stopRounds) {
    void* shared = mmap(nullptr, sizeof(StopRounds), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    stopRounds = static_cast<volatile StopRounds*>(shared);
  }
  stopRounds->end = 0;
  stopRounds->rounds = 0;
  Pause pause{0, getpgrp()};
  setpgid(0, 0);
  pid_t parent = getpid();
  pause.stopper = fork();
  if (pause.stopper != 0) return pause;
  timespec stop{0, stopMs * 1000000L}, run{0, stopMs * 200000L};
  while (!stopRounds->end) {
    nanosleep(&run, nullptr);
    kill(parent, SIGSTOP);
    nanosleep(&stop, nullptr);
    kill(parent, SIGCONT);
    stopRounds->rounds = stopRounds->rounds + 1;
  }
  _exit(0);
}

void EndStops(const Pause& pause) {
  stopRounds->end = 1;
  EndPause(pause);
}

// Spins inside blit until the child has stopped the process `spinningRounds` times.
uint32_t spinningRounds;
int SpinningBlit() {
  uint32_t until = stopRounds->rounds + spinningRounds;
  while (stopRounds->rounds < until) {
  }
  return 0;
}

// Stops shorter than a sampling period, or a few periods long, each one soon after the last: a
// call that spins through stops adding up to more than its deadline is never stopped, as it runs
// for only a fifth of that; an endless loop under the same stops is stopped after a deadline of
// run time. The call lasts a count of stops, not an amount of processor time: on a busy machine
// the main thread gets a small share of a processor, and spinning for a fixed processor time
// there runs past the deadline (100 ms at a seventh of a processor is 700 ms of running).
TEST_F(GuestFaultTest, RepeatedShortStopsOfTheProcessNeverCount) {
  const uint32_t deadline = 400;
  SetGuestDeadline(deadline);
  for (int stopMs : {15, 90}) {
    SCOPED_TRACE(testing::Message() << stopMs << " ms stops");
    ChangeHooks([](MachineHooks& hooks) { hooks.blit = SpinningBlit; });
    spinningRounds = deadline / stopMs + 1;
    PlaceGuest([](x86::Assembler& a, Label) {
      a.sub(x86::rsp, 8);
      a.call(x86::qword_ptr(blitAddress));
      a.add(x86::rsp, 8);
      a.inc(x86::dword_ptr(CallCounter));
      a.ret();
    });
    uint64_t stops = guestStopCount;
    Pause pause = StopParentAgainAndAgain(stopMs);
    auto start = std::chrono::steady_clock::now();
    uint64_t now = ClockNanoseconds();
    DeliverTick(30, now, now);
    HostHooks[SlotTick](30, 1);
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EndStops(pause);
    EXPECT_GE(elapsed.count(), 2 * deadline) << "the calls were not longer than the deadline";
    EXPECT_EQ(guestStopCount - stops, 0u);
    EXPECT_EQ(Calls(), 2u);

    uint64_t loop = PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); });
    pause = StopParentAgainAndAgain(stopMs);
    testing::internal::CaptureStdout();
    HostHooks[SlotTick](30, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EndStops(pause);
    EXPECT_EQ(out, "fault = Timeout at " + Hex(loop) + "\n");
    *reinterpret_cast<uint32_t*>(CallCounter) = 0;
  }
}

// A call that waits in a system call of its own uses no processor time, yet its deadline runs.
TEST_F(GuestFaultTest, ACallWaitingInASystemCallIsStoppedOnTime) {
  SetGuestDeadline(200);
  uint64_t loop = PlaceGuest([](x86::Assembler& a, Label m) {
    a.bind(m);
    a.mov(x86::eax, SYS_pause);
    a.syscall();
    a.jmp(m);
  });
  testing::internal::CaptureStdout();
  auto start = std::chrono::steady_clock::now();
  HostHooks[SlotTick](30, 1);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(elapsed.count(), 200);
  EXPECT_LE(elapsed.count(), 300);
  EXPECT_EQ(out.rfind("fault = Timeout at 0x", 0), 0u) << out;
  EXPECT_GE(lastGuestStop.rip, loop);
}

// Interrupts queue: one that waited while the first ended the call arrives as the recovery
// begins. The report must still show where guest code was, never the recovery's address.
TEST_F(GuestFaultTest, AQueuedSecondInterruptLeavesTheReportInGuestCode) {
  SetGuestDeadline(DefaultGuestDeadlineMs);  // only the two interrupts below end this call
  const int signal = SIGRTMIN + 2;
  *reinterpret_cast<uint64_t*>(LogArea) = uint64_t(1) << (signal - 1);
  sigset_t interrupt, before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, signal);
  pthread_sigmask(SIG_BLOCK, &interrupt, &before);
  // Both wait for the call to come; guest code unblocks them itself, then loops.
  InterruptMainThread(guestControl.serial + 1);
  InterruptMainThread(guestControl.serial + 1);
  uint64_t loop = PlaceGuest([](x86::Assembler& a, Label m) {
    a.mov(x86::eax, SYS_rt_sigprocmask);
    a.mov(x86::edi, SIG_UNBLOCK);
    a.mov(x86::esi, LogArea);
    a.xor_(x86::edx, x86::edx);
    a.mov(x86::r10d, 8);
    a.syscall();
    a.bind(m);
    a.jmp(m);
  });
  testing::internal::CaptureStdout();
  HostHooks[SlotTick](30, 1);
  std::string out = testing::internal::GetCapturedStdout();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  EXPECT_EQ(out, "fault = Timeout at " + Hex(loop) + "\n");
}

TEST_F(GuestFaultTest, ASlowCallWithinTheDeadlineIsNotStopped) {
  SetGuestDeadline(200);
  ChangeHooks([](MachineHooks& hooks) { hooks.blit = SleepingBlit; });
  sleepingBlits = 0;
  // 50 blits of about 1 ms each, then return.
  PlaceGuest([](x86::Assembler& a, Label m) {
    a.push(x86::rbx);
    a.mov(x86::ebx, 50);
    a.bind(m);
    a.call(x86::qword_ptr(blitAddress));
    a.dec(x86::ebx);
    a.jnz(m);
    a.pop(x86::rbx);
    a.inc(x86::dword_ptr(CallCounter));
    a.ret();
  });
  uint64_t stops = guestStopCount;
  for (int i = 0; i < 3; ++i) HostHooks[SlotTick](30, 1);
  EXPECT_EQ(guestStopCount, stops);
  EXPECT_EQ(Calls(), 3u);
  EXPECT_EQ(sleepingBlits, 150);
}

// Faults that are not guest code's still end the process, as they would without ZUNO's handler
// (under a sanitizer, with its report and a non-zero exit).
bool DiedLoudly(int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); }

volatile uintptr_t unmappedAddress = 0x10;

int FaultingBlit() { return *reinterpret_cast<volatile int*>(unmappedAddress); }

void HostFaultInsideBlit() {
  ChangeHooks([](MachineHooks& hooks) { hooks.blit = FaultingBlit; });
  PlaceGuest([](x86::Assembler& a, Label) { a.sub(x86::rsp, 8); a.call(x86::qword_ptr(blitAddress)); a.add(x86::rsp, 8); a.ret(); });
  HostHooks[SlotTick](30, 1);
  std::_Exit(0);
}

void HostFaultOutsideGuestCalls() {
  PlaceReturningGuest();
  HostHooks[SlotTick](30, 1);
  *reinterpret_cast<volatile int*>(unmappedAddress) = 1;
  std::_Exit(0);
}

void SentSignalDuringGuestCode() {
  // getpid(); kill(pid, SIGSEGV): a signal another process could have sent is not a guest fault.
  PlaceGuest([](x86::Assembler& a, Label) {
    a.mov(x86::eax, SYS_getpid);
    a.syscall();
    a.mov(x86::edi, x86::eax);
    a.mov(x86::esi, SIGSEGV);
    a.mov(x86::eax, SYS_kill);
    a.syscall();
    a.ret();
  });
  HostHooks[SlotTick](30, 1);
  // Sent to the process, the signal may be taken by another thread (the watchdog's) a moment
  // after the call: wait for it, as the process would have lived on.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  std::_Exit(0);
}

TEST(HostFaultDeathTest, HostFaultsAreNotTakenForGuestFaults) {
  EXPECT_EXIT(HostFaultInsideBlit(), DiedLoudly, testing::Not(HasSubstr("guest code stopped")));
  EXPECT_EXIT(HostFaultOutsideGuestCalls(), DiedLoudly, testing::Not(HasSubstr("guest code stopped")));
  EXPECT_EXIT(SentSignalDuringGuestCode(), DiedLoudly, testing::Not(HasSubstr("guest code stopped")));
}

// Guest code that blocks the watchdog's signal and loops cannot be stopped: ZUNO gives up after a
// few deadlines of tries and ends with a word and status 1, as when its main thread is gone.
void BlockTheInterruptAndLoop() {
  alarm(10);  // a call never given up on fails the test instead of hanging it
  SetGuestDeadline(100);
  *reinterpret_cast<uint64_t*>(LogArea) = uint64_t(1) << (SIGRTMIN + 2 - 1);
  PlaceGuest([](x86::Assembler& a, Label m) {
    a.mov(x86::eax, SYS_rt_sigprocmask);
    a.mov(x86::edi, SIG_BLOCK);
    a.mov(x86::esi, LogArea);
    a.xor_(x86::edx, x86::edx);
    a.mov(x86::r10d, 8);
    a.syscall();
    a.bind(m);
    a.jmp(m);
  });
  HostHooks[SlotTick](30, 1);
  std::_Exit(97);
}

TEST(GuestStuckDeathTest, AStopThatCannotBeDeliveredEndsZuno) {
  EXPECT_EXIT(BlockTheInterruptAndLoop(), testing::ExitedWithCode(1), "the program is stuck where ZUNO cannot stop it");
}

}  // namespace
