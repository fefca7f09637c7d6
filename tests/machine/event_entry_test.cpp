// What guest code finds at its entry, for every slot of both tables, and the SystemArea
// bookkeeping that precedes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "guest_code.h"
#include "machine/events.h"
#include "machine/guest_bridge.h"

using namespace asmjit;

extern "C" uint64_t CallWithSentinels(EventEntry entry, uint32_t a, uint32_t b);

namespace {

constexpr uintptr_t ToggleMarker = 0x33E00;

// Slots 16-31: the 16 general registers at entry, in encoding order (RAX, RCX, RDX, RBX, RSP,
// RBP, RSI, RDI, R8-R15).
constexpr int RegisterSlots = 16;

// Logs every general register, then RCX, RDX, RSP, the return address, RFLAGS, MXCSR, the x87
// control word and the first 48 bytes of the SystemArea, then uses its home space, counts the
// call and returns.
void EmitRecorder(x86::Assembler& a, Label) {
  for (uint32_t id = 0; id < 16; ++id) a.mov(LogSlot(RegisterSlots + (int)id), x86::gpq(id));
  a.mov(LogSlot(0), x86::rcx);
  a.mov(LogSlot(1), x86::rdx);
  a.mov(LogSlot(2), x86::rsp);
  a.mov(x86::rax, x86::qword_ptr(x86::rsp));
  a.mov(LogSlot(3), x86::rax);
  a.pushfq();
  a.pop(x86::rax);
  a.mov(LogSlot(4), x86::rax);
  a.stmxcsr(x86::dword_ptr(LogArea + 40));
  a.fnstcw(x86::word_ptr(LogArea + 44));
  for (int i = 0; i < 6; ++i) {
    a.mov(x86::rax, x86::qword_ptr(SystemArea + 8 * i));
    a.mov(LogSlot(8 + i), x86::rax);
  }
  a.movzx(x86::eax, x86::byte_ptr(ToggleMarker));
  a.mov(LogSlot(14), x86::rax);
  for (int i = 0; i < 4; ++i) a.mov(x86::qword_ptr(x86::rsp, 8 + 8 * i), -1);
  a.inc(x86::dword_ptr(CallCounter));
  a.ret();
}

// A SystemArea byte as guest code saw it at its entry.
uint8_t SeenByte(uintptr_t address) {
  uint64_t area[6];
  for (int i = 0; i < 6; ++i) area[i] = LogQword(8 + i);
  return reinterpret_cast<const uint8_t*>(area)[address - SystemArea];
}

int toggles;
uint8_t enterBitsAtToggle;

int RecordToggle() {
  ++toggles;
  enterBitsAtToggle = *GuestBytes(0x30011);
  *GuestBytes(ToggleMarker) = 1;
  return 1;
}

class EventEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetGuestWorld();
    PlaceGuest(EmitRecorder);
    toggles = 0;
    ChangeHooks([](MachineHooks& hooks) { hooks.toggleFullscreen = RecordToggle; });
  }
};

// Guest code finds no host value in a register: a host address there would let code that runs
// past its end (zero bytes, add [rax], al) write host memory unnoticed.
void ExpectNoHostValues(uint64_t rcx, uint64_t rdx) {
  static const char* const names[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                        "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
  for (int id = 0; id < 16; ++id) {
    if (id == 4) continue;  // rsp: checked above
    uint64_t expected = id == 1 ? rcx : id == 2 ? rdx : 0;
    EXPECT_EQ(LogQword(RegisterSlots + id), expected) << names[id] << " at entry";
  }
}

struct EntryCase {
  const char* name;
  int slot;
  uint32_t a, b;
  bool entered;
  uint64_t rcx, rdx;
};

TEST_F(EventEntryTest, EveryEventEntersWithTheConventionsState) {
  const EntryCase cases[] = {
      {"load", SlotLoad, 0, 0, true, EventLoad, 0},
      {"tick", SlotTick, 31, 987654, true, EventTick, 31},
      {"mouse move", SlotMouseMove, 12, 34, true, EventMouseMove, 7},
      {"mouse down", SlotMouseDown, 2, 0, true, EventMouseDown, 2},
      {"mouse up", SlotMouseUp, 1, 0, true, EventMouseUp, 1},
      {"wheel towards the user", SlotMouseWheel, (uint32_t)-120, 0, true, EventMouseWheel, 0xFFFFFF88u},
      {"wheel away", SlotMouseWheel, 120, 0, true, EventMouseWheel, 120},
      {"key down", SlotKeyDown, 65, 0, true, EventKeyDown, 65},
      {"key up", SlotKeyUp, 65, 0, true, EventKeyUp, 65},
      {"system key down", SlotSysKeyDown, 18, 0, true, EventKeyDown, 18},
      {"system key up", SlotSysKeyUp, 18, 0, true, EventKeyUp, 18},
      {"character", SlotChar, 'a', 0, false, 0, 0},
      {"system character", SlotSysChar, 'a', 0, false, 0, 0},
  };
  uint64_t firstRsp = 0;
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(GuestBytes(LogArea), 0xCC, 0x100);
    uint32_t before = Calls();
    // Load has no bookkeeping: the loader enters the second level directly.
    EventEntry entry = (c.slot == SlotLoad ? GuestEventThunks : HostHooks)[c.slot];
    EXPECT_EQ(CallWithSentinels(entry, c.a, c.b), 0u) << "the host's callee-saved registers changed";
    ASSERT_EQ(Calls(), before + (c.entered ? 1 : 0));
    if (!c.entered) continue;
    EXPECT_EQ(LogQword(0), c.rcx);
    EXPECT_EQ(LogQword(1), c.rdx);  // upper half zero, also for negative wheel values
    uint64_t rsp = LogQword(2);
    EXPECT_EQ((rsp + 8) % 16, 0u);
    if (!firstRsp) firstRsp = rsp;
    EXPECT_EQ(rsp, firstRsp) << "the guest stack must not grow from one event to the next";
    uint64_t returnAddress = LogQword(3);
    EXPECT_EQ(returnAddress, reinterpret_cast<uint64_t>(&ZunoGuestReturned)) << std::hex << returnAddress;
    EXPECT_EQ(LogQword(4) & 0x40500, 0u) << "DF, AC and TF clear at entry";
    EXPECT_EQ(LogQword(5) & 0xFFFFFFFF, 0x1F80u) << "MXCSR";
    ExpectNoHostValues(c.rcx, c.rdx);
  }
}

// A host function that leaves host values in every register the convention lets it change.
int DirtyingBlit() {
  asm volatile("mov $-1, %%rcx\n\tmov $-1, %%rdx\n\tmov $-1, %%r8\n\tmov $-1, %%r9\n\t"
               "mov $-1, %%r10\n\tmov $-1, %%r11" ::: "rcx", "rdx", "r8", "r9", "r10", "r11");
  return 0x1234;
}

// Back from blit, guest code finds the function's result in RAX, its own registers (zero since
// its entry) and no host value in the scratch registers.
TEST_F(EventEntryTest, AHostCallGivesBackNoHostValues) {
  ChangeHooks([](MachineHooks& hooks) { hooks.blit = DirtyingBlit; });
  PlaceGuest([](x86::Assembler& a, Label) {
    a.sub(x86::rsp, 8);
    a.call(x86::qword_ptr(blitAddress));
    for (uint32_t id = 0; id < 16; ++id) a.mov(LogSlot(RegisterSlots + (int)id), x86::gpq(id));
    a.add(x86::rsp, 8);
    a.ret();
  });
  std::memset(GuestBytes(LogArea), 0xCC, 0x100);
  HostHooks[SlotTick](30, 1);
  EXPECT_EQ(LogQword(RegisterSlots), 0x1234u) << "rax";
  reinterpret_cast<volatile uint64_t*>(LogArea)[RegisterSlots] = 0;  // rax, checked
  ExpectNoHostValues(0, 0);
}

TEST_F(EventEntryTest, BookkeepingIsDoneBeforeGuestCodeRuns) {
  *GuestBytes(0x30018) = 0xFD;  // every bit but that of key 65: only that one may change
  HostHooks[SlotKeyDown](65, 0);
  EXPECT_EQ(SeenByte(0x30018), 0xFF);
  HostHooks[SlotKeyUp](65, 0);
  EXPECT_EQ(SeenByte(0x30018), 0xFD);
  EXPECT_EQ(*GuestBytes(0x30018), 0xFD);
  HostHooks[SlotKeyDown](77, 0);  // 'M': bit 5 of 0x30019, alone in its byte
  EXPECT_EQ(SeenByte(0x30019), 0x20);
  HostHooks[SlotSysKeyUp](77, 0);
  EXPECT_EQ(SeenByte(0x30019), 0x00);

  HostHooks[SlotTick](30, 0xDEADBEEF);
  EXPECT_EQ(SeenByte(0x30000) | SeenByte(0x30001) << 8 | SeenByte(0x30002) << 16 | (uint32_t)SeenByte(0x30003) << 24,
            0xDEADBEEFu);
  HostHooks[SlotMouseMove](0x12C, 0x147);  // low bytes: 44, 71
  EXPECT_EQ(SeenByte(0x30006), 44);
  EXPECT_EQ(SeenByte(0x30007), 71);
  uint32_t tick = *reinterpret_cast<uint32_t*>(0x30000);
  HostHooks[SlotMouseDown](0, 0);
  HostHooks[SlotKeyDown](66, 0);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(0x30000), tick) << "only ticks store tickCount";
}

TEST_F(EventEntryTest, AltEnterTogglesFullscreenBeforeTheKeyReachesGuestCode) {
  HostHooks[SlotSysKeyDown](18, 0);
  EXPECT_EQ(SeenByte(0x30012) & 0x04, 0x04) << "Alt";
  EXPECT_EQ(toggles, 0);
  EXPECT_EQ(LogQword(14), 0u);
  HostHooks[SlotSysKeyDown](13, 0);
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(enterBitsAtToggle & 0x20, 0x20) << "the Enter bit is set before the switch";
  EXPECT_EQ(LogQword(14), 1u) << "the switch has run when guest code gets the key";
  EXPECT_EQ(LogQword(0), EventKeyDown);
  EXPECT_EQ(LogQword(1), 13u);
  EXPECT_EQ(SeenByte(0x30011) & 0x20, 0x20) << "Enter";
  EXPECT_EQ(SeenByte(0x30012) & 0x04, 0x04) << "Alt still held";
  HostHooks[SlotKeyDown](13, 0);
  EXPECT_EQ(toggles, 1) << "Enter without the system-key path does not switch";
}

// In a fresh process: before any load released them, events are held back.
void DeliverBeforeAndAfterRelease() {
  const uint8_t countingGuest[] = {0xFF, 0x04, 0x25, 0xF8, 0x3F, 0x03, 0x00, 0xC3};  // inc dword [0x33FF8]; ret
  std::memcpy(GuestBytes(CodeArea), countingGuest, sizeof countingGuest);
  HostHooks[SlotTick](30, 1);
  HostHooks[SlotKeyDown](65, 0);
  GuestEventThunks[SlotLoad](0, 0);
  bool heldAndBooked = Calls() == 0 && (*GuestBytes(0x30018) & 2) && *reinterpret_cast<uint32_t*>(0x30000) == 1;
  ReleaseGuestHold();
  HostHooks[SlotTick](30, 2);
  bool released = Calls() == 1;
  std::fprintf(stderr, "%s %s\n", heldAndBooked ? "held" : "delivered", released ? "released" : "still held");
  std::_Exit(heldAndBooked && released ? 0 : 1);
}

TEST(EventHoldDeathTest, EventsWaitForTheFirstLoadButBookkeepingGoesOn) {
  EXPECT_EXIT(DeliverBeforeAndAfterRelease(), testing::ExitedWithCode(0), "held released");
}

}  // namespace
