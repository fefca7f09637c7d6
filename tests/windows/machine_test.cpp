// The guest machine on Windows, in this process under Wine: GuestMemory at 0x30000, the entry
// state of guest code, what a rule-breaking guest leaves, the fault classes with the exception
// names (run by tests/machine/fault_class_test.cpp), hangs ended and reported, and nothing leaked
// by many.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <xmmintrin.h>

#include "guest_code.h"
#include "guest_faults.h"
#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "machine/guest_memory.h"
#include "platform/process.h"
#include "platform/windows/guest_traps_win32.h"


using namespace asmjit;
using testing::HasSubstr;

extern "C" uint64_t CallWithSentinels(EventEntry entry, uint32_t a, uint32_t b);

namespace {

uint16_t ReadFcw() {
  uint16_t fcw;
  asm volatile("fnstcw %0" : "=m"(fcw));
  return fcw;
}

using MachineTest = GuestFaultTest;

// The protection of the page at `address`: 0 where nothing is committed.
DWORD ProtectionAt(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info = {};
  if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) != sizeof info) return 0;
  return info.State == MEM_COMMIT ? info.Protect : 0;
}

// Readable, writable and executable inside, nothing around it: no-access below down to the image
// headers, and up to the host's code at 0x40000.
TEST_F(MachineTest, GuestMemoryIsAtTheFixedAddressWholeExecutableAndFenced) {
  for (uintptr_t address = 0x21000; address < 0x40000; address += 0x1000) {
    bool inside = address >= guestMemoryBase && address < guestMemoryBase + GuestMemorySize;
    DWORD protection = ProtectionAt(address);
    if (inside) {
      // Part of the image: Wine shows the pages as copy-on-write even once written (the start
      // zeroes them all), Windows as read/write.
      EXPECT_TRUE(protection == PAGE_EXECUTE_READWRITE || protection == PAGE_EXECUTE_WRITECOPY) << Hex(address);
    } else {
      EXPECT_TRUE(protection == 0 || protection == PAGE_NOACCESS) << Hex(address) << " " << Hex(protection);
    }
  }
  // The image's headers, which the system reads (resources, unwinding): readable, never writable.
  EXPECT_EQ(ProtectionAt(0x20000), (DWORD)PAGE_READONLY);
  EXPECT_EQ(GuestBytes(0x3251D)[0], 0xF0);  // the font is in place: ink of '!'
  EXPECT_EQ(*reinterpret_cast<uint64_t*>(blitAddress), reinterpret_cast<uint64_t>(&ZunoBlitThunk));
  EXPECT_EQ(*reinterpret_cast<uint64_t*>(fullscreenAddress), reinterpret_cast<uint64_t>(&ZunoToggleFullscreenThunk));
  EXPECT_EQ(guestEntry, CodeArea);
}

bool AllZero(uintptr_t begin, uintptr_t end) {
  for (uintptr_t address = begin; address < end; ++address)
    if (*GuestBytes(address)) return false;
  return true;
}

// In a fresh process (death tests re-execute): nothing but the start-up steps wrote the region.
void CheckFreshRegion() {
  bool ok = AllZero(0x30000, 0x30030) && AllZero(0x30040, FontGlyphs) && AllZero(FontGlyphs + FontGlyphsSize, 0x38000);
  std::fprintf(stderr, ok ? "region as laid out\n" : "region differs\n");
  std::_Exit(ok ? 0 : 1);
}

// Ends the process with status 99 after `seconds`: a death test whose statement hangs fails.
void EndAfter(int seconds) {
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::fprintf(stderr, "still running after %d s\n", seconds);
    std::_Exit(99);
  }).detach();
}

TEST(MachineDeathTest, GuestMemoryIsZeroAtStartAndHadOnlyOnce) {
  EXPECT_EXIT(CheckFreshRegion(), testing::ExitedWithCode(0), "region as laid out");
  // A console program: the fatal message goes to standard error, and no message box waits.
  EXPECT_EXIT({ EndAfter(20); InitGuestMemory(); }, testing::ExitedWithCode(1),
              "Fatal error: Could not allocate sufficient memory\\.");
  EXPECT_EXIT({ EndAfter(20); FailFatally("Could not setup window."); }, testing::ExitedWithCode(1),
              "^Fatal error: Could not setup window\\.\n$");
}

// The watchdog sees the main thread end, and can stop it: its handle has the rights for both.
TEST(MachineTrapHandler, TheMainThreadsHandleCanBeWaitedOnAndQueried) {
  HANDLE thread = WatchedMainThread();
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT);
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, (DWORD)STILL_ACTIVE);
  std::thread([thread] {
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    EXPECT_NE(SuspendThread(thread), (DWORD)-1);
    EXPECT_TRUE(GetThreadContext(thread, &context));
    EXPECT_TRUE(SetThreadContext(thread, &context));
    EXPECT_NE(ResumeThread(thread), (DWORD)-1);
  }).join();
}

// A kernel32 function that guest code calls by its address, with home space and an aligned stack.
uint64_t kernelFunction;
uint32_t kernelArgument;

void PlaceKernelCall(const char* name, uint32_t argument) {
  kernelFunction = reinterpret_cast<uint64_t>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name));
  kernelArgument = argument;
  PlaceGuest([](x86::Assembler& a, Label) {
    a.sub(x86::rsp, 40);
    a.mov(x86::ecx, kernelArgument);
    a.mov(x86::rax, kernelFunction);
    a.call(x86::rax);
    a.add(x86::rsp, 40);
    a.ret();
  });
}

// Guest code that ends the main thread, or sleeps in the system where no stop reaches it: ZUNO
// cannot go on and ends with a word, status 1, within a few deadlines.
void CallKernelFromGuest(const char* name, uint32_t argument) {
  EndAfter(5);
  SetGuestDeadline(200);
  PlaceKernelCall(name, argument);
  HostHooks[SlotTick](30, 1);
  std::fprintf(stderr, "the call returned\n");
  std::_Exit(97);
}

TEST(MachineDeathTest, AGuestThatEndsTheMainThreadEndsZuno) {
  EXPECT_EXIT(CallKernelFromGuest("ExitThread", 0), testing::ExitedWithCode(1),
              "the program ended ZUNO's main thread");
}

TEST(MachineDeathTest, AGuestStuckInASystemCallEndsZuno) {
  EXPECT_EXIT(CallKernelFromGuest("Sleep", INFINITE), testing::ExitedWithCode(1),
              "the program is stuck where ZUNO cannot stop it");
}

// Everything the convention asks a callee to keep, broken at once; the host sees none of it.
TEST_F(MachineTest, WhatARuleBreakingGuestLeavesIsPutRight) {
  PlaceGuest([](x86::Assembler& a, Label) {
    for (auto reg : {x86::rbx, x86::rbp, x86::rsi, x86::rdi, x86::r12, x86::r13, x86::r14, x86::r15}) a.xor_(reg, reg);
    for (int i = 6; i < 16; ++i) a.pxor(x86::xmm(i), x86::xmm(i));
    a.std();
    a.mov(x86::dword_ptr(0x33100), 0x7F80);  // flush to zero, every exception masked, round down
    a.ldmxcsr(x86::dword_ptr(0x33100));
    a.mov(x86::word_ptr(0x33104), 0x0C7F);   // round towards zero, 24-bit precision
    a.fldcw(x86::word_ptr(0x33104));
    a.fld1();
    a.fld1();  // two values left on the x87 stack
    a.sub(x86::rsp, 0x100);  // and a stack pointer of its own
    a.ret();
  });
  unsigned mxcsr = _mm_getcsr();
  uint16_t fcw = ReadFcw();
  EXPECT_EQ(CallWithSentinels(HostHooks[SlotTick], 30, 1), 0u);
  // Its control bits; the exception flags (bits 0-5) are the caller's to lose in either convention.
  EXPECT_EQ(_mm_getcsr() & ~0x3Fu, mxcsr & ~0x3Fu);
  EXPECT_EQ(ReadFcw(), fcw);
  EXPECT_EQ(__builtin_ia32_readeflags_u64() & 0x400, 0u) << "DF left set";
  double x = 1.0;
  asm volatile("fldl %0\n\tfstpl %0" : "+m"(x));  // the x87 stack has room again
  EXPECT_EQ(x, 1.0);
}

// The fault classes with their exception names, for fault_class_test.cpp.
const FaultCase faultCaseTable[] = {
    {"Read", "EXCEPTION_ACCESS_VIOLATION", "reading 0x10", [](x86::Assembler& a, Label m) { a.bind(m); a.mov(x86::rax, x86::qword_ptr(0x10)); a.ret(); }, 0},
    {"Write", "EXCEPTION_ACCESS_VIOLATION", "writing 0x18", [](x86::Assembler& a, Label m) { a.bind(m); a.mov(x86::qword_ptr(0x18), x86::rax); a.ret(); }, 0},
    {"Execute", "EXCEPTION_ACCESS_VIOLATION", "executing 0x1000", [](x86::Assembler& a, Label) { a.mov(x86::eax, 0x1000); a.call(x86::rax); a.ret(); }, 0x1000},
    {"NonCanonicalAddress", "EXCEPTION_ACCESS_VIOLATION", "protection fault",
     [](x86::Assembler& a, Label m) { a.mov(x86::rax, 0xDEAD0000DEAD0000ull); a.bind(m); a.mov(x86::rax, x86::qword_ptr(x86::rax)); a.ret(); }, 0},
    {"RunawayRecursion", "EXCEPTION_STACK_OVERFLOW", "below the end of the 1 MiB stack", [](x86::Assembler& a, Label m) { a.bind(m); a.call(m); }, 0},
    {"UnbalancedPushes", "EXCEPTION_STACK_OVERFLOW", "below the end of the 1 MiB stack",
     [](x86::Assembler& a, Label m) { a.bind(m); a.push(x86::rax); a.jmp(m); }, 0},
    {"IllegalInstruction", "EXCEPTION_ILLEGAL_INSTRUCTION", "illegal instruction", [](x86::Assembler& a, Label m) { a.bind(m); a.ud2(); }, 0},
    {"PrivilegedInstruction", "EXCEPTION_PRIV_INSTRUCTION", "protection fault", [](x86::Assembler& a, Label m) { a.bind(m); a.hlt(); }, 0},
    {"DivisionByZero", "EXCEPTION_INT_DIVIDE_BY_ZERO", "arithmetic", [](x86::Assembler& a, Label m) { a.xor_(x86::ecx, x86::ecx); a.bind(m); a.div(x86::ecx); a.ret(); }, 0},
    {"Breakpoint", "EXCEPTION_BREAKPOINT", "breakpoint", [](x86::Assembler& a, Label m) { a.nop(); a.bind(m); a.int3(); a.ret(); }, 0},
    {"SingleStep", "EXCEPTION_SINGLE_STEP", "single-step", [](x86::Assembler& a, Label m) { SetFlagBits(a, 0x100); a.nop(); a.bind(m); a.nop(); a.ret(); }, 0},
    // Outside 0x30000-0x37FFF nothing is there, right below and right above the region included.
    {"WriteBelowTheRegion", "EXCEPTION_ACCESS_VIOLATION", "writing 0x2fff0", [](x86::Assembler& a, Label m) { a.bind(m); a.mov(x86::qword_ptr(0x2FFF0), x86::rax); a.ret(); }, 0},
    {"ReadAboveTheRegion", "EXCEPTION_ACCESS_VIOLATION", "reading 0x38000", [](x86::Assembler& a, Label m) { a.bind(m); a.mov(x86::rax, x86::qword_ptr(0x38000)); a.ret(); }, 0},
    {"JumpAboveTheRegion", "EXCEPTION_ACCESS_VIOLATION", "executing 0x38000", [](x86::Assembler& a, Label) { a.mov(x86::eax, 0x38000); a.jmp(x86::rax); }, 0x38000},
    // Exceptions the system raises for an instruction outside the CPU's own classes; int 3 in its
    // two-byte form, reported at the instruction as int3 is.
    {"AssertionInterrupt", "STATUS_ASSERTION_FAILURE", "protection fault", [](x86::Assembler& a, Label m) { a.nop(); a.bind(m); a.db(0xCD); a.db(0x2C); a.ret(); }, 0},
    {"LongBreakpoint", "EXCEPTION_BREAKPOINT", "breakpoint (int3)", [](x86::Assembler& a, Label m) { a.nop(); a.bind(m); a.db(0xCD); a.db(0x03); a.ret(); }, 0},
    {"EndlessLoop", "Timeout", "still running after", [](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); }, 0},
};

}  // namespace

const std::span<const FaultCase> faultCases = faultCaseTable;

namespace {

// Wine raises no alignment fault for a misaligned access with AC set; either way the host runs
// on without AC.
TEST_F(MachineTest, AnAlignmentCheckFlagLeftSetIsCleared) {
  PlaceGuest([](x86::Assembler& a, Label) {
    SetFlagBits(a, 0x40000);
    a.mov(x86::eax, x86::dword_ptr(0x33001));
    a.ret();
  });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(CallWithSentinels(HostHooks[SlotTick], 30, 1), 0u);
  testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(out.empty() || out == "fault = EXCEPTION_DATATYPE_MISALIGNMENT at 0x34009\n") << out;
  EXPECT_EQ(__builtin_ia32_readeflags_u64() & 0x40000, 0u);
  volatile char bytes[8] = {};
  EXPECT_EQ(*reinterpret_cast<volatile uint32_t*>(bytes + 1), 0u);  // misaligned, and no fault
}

// A stack that overflowed gets its guard back: it overflows again, and is stopped again.
TEST_F(MachineTest, TheStackOverflowsAgainAndAgain) {
  PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.call(m); });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 20; ++i) {
    ReleaseGuestHold();
    HostHooks[SlotTick](30, 1);
  }
  testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  std::string line = "fault = EXCEPTION_STACK_OVERFLOW at 0x34000\n";
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += line;
  EXPECT_EQ(out, expected);
}

TEST_F(MachineTest, AHangIsStoppedSoonAfterTheDeadline) {
  for (uint32_t deadline : {200u, DefaultGuestDeadlineMs}) {
    SCOPED_TRACE(deadline);
    SetGuestDeadline(deadline);
    PlaceGuest([](x86::Assembler& a, Label m) { a.bind(m); a.jmp(m); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    HostHooks[SlotTick](30, 1);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fault = Timeout at " + Hex(CodeArea) + "\n");
    EXPECT_GE(took, (long long)deadline);
    EXPECT_LT(took, (long long)deadline + 500);
    std::printf("[ figures  ] a hang with a %u ms deadline returned after %lld ms\n", deadline, (long long)took);
  }
}

// A blit that outlasts the deadline: the call ends when the host function returns, never inside
// it, and the report shows the guest's return address.
TEST_F(MachineTest, AHangInsideAHostCallEndsWhenTheHostFunctionReturns) {
  static bool blitReturned;
  blitReturned = false;
  ChangeHooks([](MachineHooks& hooks) {
    hooks.blit = [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      blitReturned = true;
      return 0;
    };
  });
  uint64_t after = PlaceGuest([](x86::Assembler& a, Label m) {
    a.sub(x86::rsp, 8);
    a.call(x86::qword_ptr(blitAddress));
    a.bind(m);
    a.add(x86::rsp, 8);
    a.ret();
  });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  HostHooks[SlotTick](30, 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fault = Timeout at " + Hex(after) + "\n");
  EXPECT_TRUE(blitReturned);
}

// The thread's stack as its TEB tells it: StackBase, StackLimit, DeallocationStack, and the
// chain of exception registrations.
struct TebStack {
  uint64_t base, limit, deallocation, exceptionList;
  bool operator==(const TebStack&) const = default;
};

uint64_t GsRead(uint32_t offset) {
  uint64_t value;
  asm volatile("movq %%gs:(%1), %0" : "=r"(value) : "r"((uint64_t)offset));
  return value;
}

TebStack ThreadTebStack() { return {GsRead(0x8), GsRead(0x10), GsRead(0x1478), GsRead(0)}; }

x86::Mem GsQword(int32_t offset) {
  x86::Mem field = x86::qword_ptr_abs(uint64_t(offset));
  field.setSegment(x86::gs);
  return field;
}

// Guest code logs the TEB's four stack fields and its stack pointer from slot `first` on.
void EmitTebLog(x86::Assembler& a, int first) {
  int offsets[] = {0x8, 0x10, 0x1478, 0};
  for (int i = 0; i < 4; ++i) {
    a.mov(x86::rax, GsQword(offsets[i]));
    a.mov(LogSlot(first + i), x86::rax);
  }
  a.mov(LogSlot(first + 4), x86::rsp);
}

void ExpectGuestStackInTeb(int first) {
  uint64_t base = LogQword(first), limit = LogQword(first + 1), deallocation = LogQword(first + 2);
  uint64_t rsp = LogQword(first + 4);
  EXPECT_EQ(LogQword(first + 3), ~uint64_t(0));  // an empty chain of exception registrations
  EXPECT_EQ(limit, guestStackLow);
  EXPECT_EQ(deallocation, guestStackLow);
  EXPECT_GE(base, guestControl.guestRsp + 32);
  EXPECT_LT(rsp, base);
  EXPECT_GE(rsp, limit);
}

// The system takes guest code's stack for the thread's while guest code runs, and the host's
// again in a host call and after the call, whether it returned, faulted or was stopped: the
// exception dispatcher accepts handler frames only within those limits, and stack probes read
// them. Wine checks the first only inside a system function that raises and handles an exception.
TEST_F(MachineTest, TheTebTellsTheStackTheThreadRunsOn) {
  const TebStack host = ThreadTebStack();
  static TebStack inBlit;
  blitFunction = [] {
    inBlit = ThreadTebStack();
    return 0;
  };
  PlaceGuest([](x86::Assembler& a, Label) {
    EmitTebLog(a, 0);
    a.sub(x86::rsp, 8);
    a.call(x86::qword_ptr(blitAddress));
    a.add(x86::rsp, 8);
    EmitTebLog(a, 5);
    a.ret();
  });
  EXPECT_EQ(CallWithSentinels(HostHooks[SlotTick], 30, 1), 0u);
  ExpectGuestStackInTeb(0);
  ExpectGuestStackInTeb(5);
  EXPECT_EQ(inBlit, host);
  EXPECT_EQ(ThreadTebStack(), host);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const char* fault : {"Read", "RunawayRecursion", "EndlessLoop"}) {
    SCOPED_TRACE(fault);
    PlaceGuest(FaultNamed(fault).emit);
    HostHooks[SlotTick](30, 1);
    EXPECT_EQ(ThreadTebStack(), host);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("fault = Timeout"));
}

// A system function that guest code calls with RCX = `rcx` and RDX = `rdx`, with home space; the
// instruction after the call is `after`'s mark. `tail`: what follows the call: an epilogue at
// once, other code first, or pushes left on the stack.
enum CallTail { EpilogueAfterCall, CodeAfterCall, PushesAfterCall };

uint64_t PlaceSystemCall(const char* module, const char* name, uint64_t rcx, uint64_t rdx, CallTail tail) {
  static uint64_t function, first, second;
  static CallTail how;
  function = reinterpret_cast<uint64_t>(GetProcAddress(GetModuleHandleA(module), name));
  first = rcx;
  second = rdx;
  how = tail;
  return PlaceGuest([](x86::Assembler& a, Label m) {
    if (how == PushesAfterCall) a.push(x86::rbx);
    a.sub(x86::rsp, how == PushesAfterCall ? 32 : 40);
    a.mov(x86::rcx, first);
    a.mov(x86::rdx, second);
    a.xor_(x86::r8d, x86::r8d);
    a.xor_(x86::r9d, x86::r9d);
    a.mov(x86::rax, function);
    a.call(x86::rax);
    a.bind(m);
    if (how != EpilogueAfterCall) a.mov(LogSlot(0), x86::rax);
    a.add(x86::rsp, how == PushesAfterCall ? 32 : 40);
    if (how == PushesAfterCall) a.pop(x86::rbx);
    a.ret();
  });
}

// A system function that raises an exception and handles it itself returns to guest code as it
// would to any caller, and the program goes on ticking.
TEST_F(MachineTest, AnExceptionThatASystemFunctionHandlesStaysInsideIt) {
  std::strcpy(reinterpret_cast<char*>(GuestBytes(0x33800)), "from guest code\n");
  for (CallTail tail : {EpilogueAfterCall, CodeAfterCall}) {
    PlaceSystemCall("kernel32.dll", "OutputDebugStringA", 0x33800, 0, tail);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CallWithSentinels(HostHooks[SlotTick], 30, 1), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(guestControl.hold, 0);
  }
}

// An exception raised inside a system function that nothing below guest code handles is guest
// code's fault: reported by its code after the call, the call ended, events held. A C++ throw is
// raised as not continuable.
TEST_F(MachineTest, AnExceptionNothingHandlesIsTheGuestsFault) {
  struct Case {
    uint32_t code, flags;
    CallTail tail;
    const char* name;
  };
  const Case cases[] = {{0xE0000001, 0, EpilogueAfterCall, "0xE0000001"},
                        {0xE0000001, 0, CodeAfterCall, "0xE0000001"},
                        {0xE06D7363, EXCEPTION_NONCONTINUABLE, PushesAfterCall, "0xE06D7363"},
                        {0xC0000420, EXCEPTION_NONCONTINUABLE, CodeAfterCall, "STATUS_ASSERTION_FAILURE"}};
  const TebStack host = ThreadTebStack();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t after = PlaceSystemCall("kernel32.dll", "RaiseException", c.code, c.flags, c.tail);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CallWithSentinels(HostHooks[SlotTick], 30, 1), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("fault = ") + c.name + " at " + Hex(after) + "\n");
    EXPECT_THAT(err, HasSubstr("an exception raised in a system function"));
    EXPECT_EQ(guestControl.hold, 1);
    EXPECT_EQ(guestControl.state, GUEST_IDLE);
    EXPECT_EQ(ThreadTebStack(), host);
  }
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters.PrivateUsage;
}

DWORD HandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

TEST_F(MachineTest, AThousandFaultsInARowLeakNothing) {
  PlaceGuest([](x86::Assembler& a, Label) { a.mov(x86::rax, x86::qword_ptr(0x10)); a.ret(); });
  auto deliver = [] {
    ReleaseGuestHold();
    HostHooks[SlotTick](30, 1);
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 100; ++i) deliver();  // first touches, of the measurement too
  size_t bytes = PrivateBytes();
  DWORD handles = HandleCount();
  uint64_t hostRsp = guestControl.hostRsp;
  uint64_t stops = guestStopCount;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) deliver();
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  size_t bytesAfter = PrivateBytes();
  DWORD handlesAfter = HandleCount();
  testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(guestStopCount, stops + 1000);
  EXPECT_EQ(guestControl.hostRsp, hostRsp);
  EXPECT_EQ(handlesAfter, handles);
  EXPECT_LT(bytesAfter, bytes + 256 * 1024);
  EXPECT_EQ(guestControl.state, GUEST_IDLE);
  std::printf("[ figures  ] 1000 faults: %.1f us each, private bytes %+lld, handles %+ld\n", took / 1000.0,
              (long long)bytesAfter - (long long)bytes, (long)handlesAfter - (long)handles);
}

}  // namespace
