// Guest code that breaks every rule of the convention and still returns: the host goes on intact.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <asm/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "guest_code.h"
#include "machine/events.h"
#include "platform/guest_signals.h"

using namespace asmjit;

extern "C" uint64_t CallWithSentinels(EventEntry entry, uint32_t a, uint32_t b);

namespace {

thread_local int threadLocalValue = 5;

uint16_t ControlWord() {
  uint16_t fcw;
  asm volatile("fnstcw %0" : "=m"(fcw));
  return fcw;
}

struct BreakerCase {
  const char* name;
  uint32_t fsBase;  // unmapped memory, or readable memory of other content; 0 leaves FS alone
  bool setAc;       // AC faults the bridge's probe, whose handler also puts FS back
  bool copyTcb = false;  // fsBase gets a copy of the host's thread control block first
};

uint64_t CurrentFsBase() {
  uint64_t base = 0;
  syscall(SYS_arch_prctl, ARCH_GET_FS, &base);
  return base;
}

void EmitRuleBreaker(x86::Assembler& a, const BreakerCase& c, bool changeFs) {
  const x86::Gp clobbered[] = {x86::rbx, x86::rbp, x86::rsi, x86::rdi, x86::r12, x86::r13, x86::r14, x86::r15};
  for (const x86::Gp& r : clobbered) a.mov(r, 0x0BAD0BAD0BAD0BADull);
  a.pcmpeqd(x86::xmm6, x86::xmm6);
  for (int i = 7; i < 16; ++i) a.movdqa(x86::xmm(i), x86::xmm6);
  if (changeFs && c.copyTcb) {  // the copy's first word still points at the host's block
    a.rdfsbase(x86::rsi);
    a.mov(x86::edi, c.fsBase);
    a.mov(x86::ecx, 0x100);
    a.rep().movsb();
  }
  a.std();
  if (c.setAc) {
    a.pushfq();
    a.or_(x86::dword_ptr(x86::rsp), 0x40000);
    a.popfq();
  }
  a.mov(x86::dword_ptr(LogArea), 0xFFC0);  // flush-to-zero, denormals-are-zero, round towards zero
  a.ldmxcsr(x86::dword_ptr(LogArea));
  a.mov(x86::word_ptr(LogArea), 0x0C7F);  // single precision, round towards zero
  a.fldcw(x86::word_ptr(LogArea));
  a.fld1();
  a.fld1();
  a.fld1();
  a.movq(x86::mm0, x86::rbx);  // MMX state: every x87 tag in use
  if (changeFs && c.fsBase) {
    a.mov(x86::eax, c.fsBase);
    a.wrfsbase(x86::rax);
  }
  // Return with a stack pointer 4 KB off.
  a.pop(x86::rcx);
  a.sub(x86::rsp, 0x1000);
  a.jmp(x86::rcx);
}

class RuleBreakerTest : public testing::TestWithParam<BreakerCase> {};

TEST_P(RuleBreakerTest, LeavesTheHostIntact) {
  ResetGuestWorld();
  PlaceGuest([&](x86::Assembler& a, Label) { EmitRuleBreaker(a, GetParam(), UserFsBaseWritable()); });
  uint32_t mxcsr = _mm_getcsr();
  uint64_t fsBase = CurrentFsBase();
  uint16_t fcw = ControlWord();
  const int* threadLocalAddress = &threadLocalValue;
  volatile long double third = 1.0L;
  third = third / 3.0L;

  for (int slot : {SlotTick, SlotKeyDown, SlotMouseWheel}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(CallWithSentinels(HostHooks[slot], 30, 1), 0u) << "callee-saved registers or RSP changed";
    EXPECT_EQ(__builtin_ia32_readeflags_u64() & 0x40500, 0u) << "DF, AC or TF left set";
    EXPECT_EQ(_mm_getcsr(), mxcsr);
    EXPECT_EQ(ControlWord(), fcw);
    EXPECT_EQ(&threadLocalValue, threadLocalAddress) << "FS base not restored";
    EXPECT_EQ(CurrentFsBase(), fsBase) << "FS base not restored";
    errno = 0;
    errno = EAGAIN;
    EXPECT_EQ(errno, EAGAIN);
    volatile long double again = 1.0L;
    again = again / 3.0L;
    EXPECT_EQ(again, third) << "x87 state (stack, precision or rounding) not restored";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleBreakerTest,
    testing::Values(BreakerCase{"UnmappedFsWithAc", 0x1000, true}, BreakerCase{"UnmappedFs", 0x1000, false},
                    BreakerCase{"ReadableFs", 0x33800, false}, BreakerCase{"ReadableFsWithAc", 0x33800, true},
                    BreakerCase{"CopyOfTheHostsFs", 0x33800, false, true}),
    [](const testing::TestParamInfo<BreakerCase>& info) { return std::string(info.param.name); });

}  // namespace
