// Guest code that faults or runs on, a case for each class the host reports, in each kind of
// event: the call is ended and reported, the host goes on, and events are held until the next load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "guest_code.h"
#include "guest_faults.h"
#include "machine/events.h"
#include "machine/guest_guard.h"

using namespace asmjit;
using testing::HasSubstr;

extern "C" uint64_t CallWithSentinels(EventEntry entry, uint32_t a, uint32_t b);

namespace {

int LineAt(uint32_t offset, int* column) {
  *column = 1 + offset % 7;
  return 100 + (int)offset;
}

class FaultClassTest : public GuestFaultTest, public testing::WithParamInterface<std::tuple<FaultCase, EventKind>> {};

TEST_P(FaultClassTest, IsReportedSurvivedAndHoldsEvents) {
  const auto& [fault, event] = GetParam();
  ChangeHooks([](MachineHooks& hooks) { hooks.codeLineLookup = LineAt; });
  uint64_t mark = PlaceGuest(fault.emit);
  uint64_t rip = fault.rip ? fault.rip : mark;
  uint64_t stops = guestStopCount;

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  uint64_t changed = CallWithSentinels(EntryOf(event.slot), event.a, 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(changed, 0u) << "callee-saved registers or RSP not restored";
  EXPECT_EQ(__builtin_ia32_readeflags_u64() & 0x40500, 0u) << "TF, DF or AC left set";
  EXPECT_EQ(guestStopCount, stops + 1);
  EXPECT_EQ(out, "fault = " + std::string(fault.report) + " at " + Hex(rip) + "\n");
  EXPECT_THAT(err, HasSubstr(fault.report));
  EXPECT_THAT(err, HasSubstr(fault.meaning));
  EXPECT_THAT(err, HasSubstr(std::string("while handling ") + event.name));
  if (rip >= CodeArea && rip < CodeArea + CodeAreaSize) {
    int column = 0;
    int line = LineAt((uint32_t)(rip - CodeArea - fault.lineOfCall), &column);
    EXPECT_THAT(err, HasSubstr("source line " + std::to_string(line) + ", column " + std::to_string(column)));
  } else {
    EXPECT_THAT(err, testing::Not(HasSubstr("source line")));
  }

  // Held: nothing reaches guest code until a load releases the hold.
  testing::internal::CaptureStdout();
  HostHooks[SlotTick](30, 1);
  HostHooks[SlotKeyDown](66, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(guestStopCount, stops + 1);
  PlaceGuest([](x86::Assembler& a, Label) { a.inc(x86::dword_ptr(CallCounter)); a.ret(); });
  EntryOf(event.slot)(event.a, 0);
  EXPECT_EQ(Calls(), 1u);
}

// A program that runs past its end executes the zero bytes after it: add [rax], al, thousands of
// times. With a host address in RAX that silently added into host memory (the event table, so
// that every later load hung); with RAX zero the first one faults. In every kind of event: each
// reaches guest code through an entry of its own.
TEST_F(GuestFaultTest, CodeThatRunsPastItsEndFaultsAtOnceAndHarmsNothing) {
  EventEntry guestEntries[EventSlotCount], hostEntries[EventSlotCount];
  std::memcpy(guestEntries, GuestEventThunks, sizeof guestEntries);
  std::memcpy(hostEntries, HostHooks, sizeof hostEntries);
  const std::string report = FaultNamed("Write").report;
  for (const EventKind& event : eventKinds) {
    SCOPED_TRACE(event.name);
    PlaceGuest([](x86::Assembler& a, Label) { a.nop(); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EntryOf(event.slot)(event.a, 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "fault = " + report + " at " + Hex(CodeArea + 1) + "\n");
    EXPECT_THAT(err, HasSubstr("0x0)"));
    EXPECT_EQ(std::memcmp(guestEntries, GuestEventThunks, sizeof guestEntries), 0) << "the event table was written";
    EXPECT_EQ(std::memcmp(hostEntries, HostHooks, sizeof hostEntries), 0) << "the event table was written";
    // The next program loads and runs.
    *reinterpret_cast<uint32_t*>(CallCounter) = 0;
    PlaceGuest([](x86::Assembler& a, Label) { a.inc(x86::dword_ptr(CallCounter)); a.ret(); });
    GuestEventThunks[SlotLoad](0, 0);
    for (int i = 0; i < 3; ++i) HostHooks[SlotTick](30, 1);
    HostHooks[SlotKeyDown](65, 0);
    EXPECT_EQ(Calls(), 5u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, FaultClassTest, testing::Combine(testing::ValuesIn(faultCases), testing::ValuesIn(eventKinds)),
    [](const testing::TestParamInfo<std::tuple<FaultCase, EventKind>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
