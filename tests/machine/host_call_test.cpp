// Guest code calling blit and ToggleFullscreen: what it keeps, what the C++ function sees.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "guest_code.h"
#include "machine/events.h"

using namespace asmjit;

namespace {

constexpr uint64_t CanaryAbove = 0xC0FFEE00C0FFEE00;
constexpr uint64_t CanaryBelow = 0xBADC0DE0BADC0DE0;
// Clear of the results: the last log slot used is 37, which ends at LogArea + 0x130.
constexpr uintptr_t Scratch = LogArea + 0x400;
constexpr int BelowCanaries = 6;
const x86::Gp Preserved[8] = {x86::rbx, x86::rbp, x86::rsi, x86::rdi, x86::r12, x86::r13, x86::r14, x86::r15};

// Each byte holds i + 1, with the top bit flipped: 0x8101010101010101 for 0, 0x9212121212121212
// for 17, the highest index used. The flipped bit makes the two 32-bit halves differ, so a
// register restored only in part, or from its neighbour, shows up.
uint64_t Sentinel(int i) { return 0x0101010101010101ull * (i + 1) ^ 0x8000000000000000ull; }

// What the C++ function saw when called through a thunk.
struct CalleeView {
  int calls;
  uint64_t flags;
  uint32_t mxcsr;
  uint16_t fcw;
  uintptr_t frame;
};
CalleeView view;

// Records the state it was entered with before overwriting RSI, RDI and XMM6 to XMM15 with zeros
// and ones, values no sentinel has. A thunk that relied on the C++ function to keep those
// registers would hand the guest the wrong contents. Being noinline, it has a frame of its own
// whose address reflects the stack alignment.
__attribute__((noinline)) int Callee(int result) {
  ++view.calls;
  view.flags = __builtin_ia32_readeflags_u64();
  view.mxcsr = _mm_getcsr();
  asm volatile("fnstcw %0" : "=m"(view.fcw));
  view.frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // Everything the System V convention lets a callee clobber that Microsoft x64 preserves.
  asm volatile(
      "xor %%esi, %%esi\n\txor %%edi, %%edi\n\t"
      "pcmpeqd %%xmm6, %%xmm6\n\tpcmpeqd %%xmm7, %%xmm7\n\tpcmpeqd %%xmm8, %%xmm8\n\t"
      "pcmpeqd %%xmm9, %%xmm9\n\tpcmpeqd %%xmm10, %%xmm10\n\tpcmpeqd %%xmm11, %%xmm11\n\t"
      "pcmpeqd %%xmm12, %%xmm12\n\tpcmpeqd %%xmm13, %%xmm13\n\tpcmpeqd %%xmm14, %%xmm14\n\t"
      "pcmpeqd %%xmm15, %%xmm15" ::
          : "rsi", "rdi", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
  return result;
}
int BlitCallee() { return Callee(0x12345678); }
int ToggleCallee() { return Callee(0x7EADBEEF); }

void ClearFlagBits(x86::Assembler& a, uint32_t bits) {
  a.pushfq();
  a.and_(x86::dword_ptr(x86::rsp), ~bits);
  a.popfq();
}

// Both load instructions take memory operands only, hence the detour through Scratch.
void LoadControlWords(x86::Assembler& a, uint32_t mxcsr, uint16_t fcw) {
  a.mov(x86::dword_ptr(Scratch), mxcsr);
  a.ldmxcsr(x86::dword_ptr(Scratch));
  a.mov(x86::word_ptr(Scratch + 4), fcw);
  a.fldcw(x86::word_ptr(Scratch + 4));
}

// A well-behaved guest that calls the host through `slot` with its own sentinels in every
// register the convention preserves, DF and AC set and its own MXCSR and x87 control word.
void EmitHostCaller(x86::Assembler& a, uintptr_t slot, bool aligned) {
  for (const x86::Gp& r : Preserved) a.push(r);
  // At entry RSP is 8 past a multiple of 16, and the eight pushes leave that unchanged.
  // Subtracting 168 evens it out; 176 keeps it off by 8. The 168 bytes are one canary qword and
  // ten 16-byte XMM saves. Microsoft x64 lets a callee use the 32 bytes above its return address,
  // but here they hold the canary and saved registers, so the thunk must leave them alone.
  a.sub(x86::rsp, aligned ? 168 : 176);  // RSP a multiple of 16 at the call, or deliberately not
  for (int i = 0; i < 10; ++i) a.movdqu(x86::xmmword_ptr(x86::rsp, 8 + 16 * i), x86::xmm(6 + i));
  a.mov(x86::rax, CanaryAbove);
  a.mov(x86::qword_ptr(x86::rsp), x86::rax);
  a.mov(x86::rax, CanaryBelow);
  // Starts at RSP - 16 because the call puts its return address at RSP - 8. The six qwords reach
  // down to RSP - 56 and show whether the thunk ran anything on the guest's stack.
  for (int i = 0; i < BelowCanaries; ++i) a.mov(x86::qword_ptr(x86::rsp, -16 - 8 * i), x86::rax);
  for (int i = 0; i < 8; ++i) a.mov(Preserved[i], Sentinel(i));
  for (int i = 0; i < 10; ++i) {
    a.mov(x86::rax, Sentinel(8 + i));
    a.movq(x86::xmm(6 + i), x86::rax);
    // Copies the low half into the high half, so that losing either half is noticed.
    a.punpcklqdq(x86::xmm(6 + i), x86::xmm(6 + i));
  }
  // These differ from the defaults 0x1F80 and 0x037F only in the rounding bits, so floating-point
  // exceptions stay masked.
  LoadControlWords(a, 0x7F80, 0x0F7F);
  // Set only after the unaligned XMM saves: with AC on, a misaligned access can fault.
  SetFlagBits(a, 0x40000);
  a.std();
  a.call(x86::qword_ptr(slot));
  // Saved first, as RAX is the scratch register for the rest of the logging. Up to the pushfq only
  // moves follow, which leave the flags as the thunk returned them.
  a.mov(LogSlot(0), x86::rax);
  a.mov(x86::rax, x86::qword_ptr(x86::rsp));  // the canaries before anything touches the stack
  a.mov(LogSlot(1), x86::rax);
  for (int i = 0; i < BelowCanaries; ++i) {
    a.mov(x86::rax, x86::qword_ptr(x86::rsp, -16 - 8 * i));
    a.mov(LogSlot(2 + i), x86::rax);
  }
  a.pushfq();
  a.pop(LogSlot(8));
  // Slot 9 is shared: MXCSR in its low four bytes, the x87 control word in the two after them.
  a.stmxcsr(x86::dword_ptr(LogArea + 9 * 8));
  a.fnstcw(x86::word_ptr(LogArea + 9 * 8 + 4));
  for (int i = 0; i < 8; ++i) a.mov(LogSlot(10 + i), Preserved[i]);
  for (int i = 0; i < 10; ++i) {
    a.movq(x86::rax, x86::xmm(6 + i));
    a.mov(LogSlot(18 + 2 * i), x86::rax);
    a.pextrq(x86::rax, x86::xmm(6 + i), 1);
    a.mov(LogSlot(19 + 2 * i), x86::rax);
  }
  // Leave as the convention asks.
  a.cld();
  // AC has to go before the XMM restores below, whose addresses are not multiples of 16 in the
  // aligned case.
  ClearFlagBits(a, 0x40000);
  LoadControlWords(a, 0x1F80, 0x037F);
  for (int i = 0; i < 10; ++i) a.movdqu(x86::xmm(6 + i), x86::xmmword_ptr(x86::rsp, 8 + 16 * i));
  a.add(x86::rsp, aligned ? 168 : 176);
  for (int i = 7; i >= 0; --i) a.pop(Preserved[i]);
  a.ret();
}

struct HostCallCase {
  const char* name;
  uintptr_t slot;
  bool aligned;
  int (*callee)();
  int32_t result;
};

class HostCallTest : public testing::TestWithParam<HostCallCase> {
 protected:
  void SetUp() override {
    ResetGuestWorld();
    // The cases share this global, and the test expects a count of exactly one call.
    view = {};
    ChangeHooks([](MachineHooks& hooks) { hooks.blit = BlitCallee; });
    ChangeHooks([](MachineHooks& hooks) { hooks.toggleFullscreen = ToggleCallee; });
  }
};

// The tick enters the guest code, which calls through the slot into Callee. Callee leaves the
// host's side in `view` and the guest leaves its own side in the log; both are compared once the
// tick returns. 0x40400 is DF (0x400) together with AC (0x40000).
TEST_P(HostCallTest, KeepsWhatTheConventionPreservesAndGivesTheHostItsState) {
  const HostCallCase& c = GetParam();
  PlaceGuest([&](x86::Assembler& a, Label) { EmitHostCaller(a, c.slot, c.aligned); });
  HostHooks[SlotTick](30, 1);
  ASSERT_EQ(view.calls, 1);
  // Only the low half is compared, since an int result leaves the upper half of RAX undefined.
  EXPECT_EQ((uint32_t)LogQword(0), (uint32_t)c.result) << "the function's result in EAX";
  EXPECT_EQ(LogQword(1), CanaryAbove) << "nothing written above the return address";
  for (int i = 0; i < BelowCanaries; ++i) EXPECT_EQ(LogQword(2 + i), CanaryBelow) << "guest stack below, qword " << i;
  EXPECT_EQ(view.flags & 0x40400, 0u) << "the host runs with DF and AC clear";
  EXPECT_EQ(view.mxcsr, 0x1F80u);
  EXPECT_EQ(view.fcw, 0x037F);
  EXPECT_EQ(view.frame % 16, 0u) << "the C++ function's stack is aligned";
  EXPECT_EQ(LogQword(8) & 0x40400, 0x40400u) << "the guest's DF and AC are back";
  EXPECT_EQ(LogQword(9) & 0xFFFFFFFF, 0x7F80u) << "the guest's MXCSR is back";
  EXPECT_EQ((LogQword(9) >> 32) & 0xFFFF, 0x0F7Fu) << "the guest's x87 control word is back";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(LogQword(10 + i), Sentinel(i)) << "register " << i;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(LogQword(18 + 2 * i), Sentinel(8 + i)) << "xmm" << 6 + i;
    EXPECT_EQ(LogQword(19 + 2 * i), Sentinel(8 + i)) << "xmm" << 6 + i << " high";
  }
}

// Each slot runs with the stack aligned and misaligned. The two results differ, so a slot leading
// to the other function would fail as well.
INSTANTIATE_TEST_SUITE_P(
    Thunks, HostCallTest,
    testing::Values(HostCallCase{"blit", blitAddress, true, BlitCallee, 0x12345678},
                    HostCallCase{"blitMisaligned", blitAddress, false, BlitCallee, 0x12345678},
                    HostCallCase{"toggle", fullscreenAddress, true, ToggleCallee, 0x7EADBEEF},
                    HostCallCase{"toggleMisaligned", fullscreenAddress, false, ToggleCallee, 0x7EADBEEF}),
    [](const testing::TestParamInfo<HostCallCase>& info) { return std::string(info.param.name); });

int nestedAttempts;

// Tries to re-enter the guest through both tables, HostHooks and GuestEventThunks, while the
// guest's own call is still in progress.
int BlitThatDeliversEvents() {
  ++nestedAttempts;
  HostHooks[SlotKeyDown](65, 0);
  GuestEventThunks[SlotLoad](0, 0);
  return 0;
}

TEST(HostCall, EventsDeliveredFromInsideBlitAreRefused) {
  ResetGuestWorld();
  nestedAttempts = 0;
  ChangeHooks([](MachineHooks& hooks) { hooks.blit = BlitThatDeliversEvents; });
  PlaceGuest([](x86::Assembler& a, Label) {
    a.inc(x86::dword_ptr(CallCounter));
    // Brings RSP back to a multiple of 16 for the call, as the return address left it off by 8.
    a.sub(x86::rsp, 8);
    a.call(x86::qword_ptr(blitAddress));
    a.add(x86::rsp, 8);
    a.ret();
  });
  HostHooks[SlotTick](30, 1);
  EXPECT_EQ(nestedAttempts, 1);
  EXPECT_EQ(Calls(), 1u) << "guest code entered once only";
  EXPECT_EQ(*GuestBytes(0x30018) & 2, 2) << "the key's bookkeeping still happened";
  // A refusal that outlived the blit call would leave the counter at 1 here.
  HostHooks[SlotTick](30, 2);
  EXPECT_EQ(Calls(), 2u) << "delivery works again after the call";
}

}  // namespace
