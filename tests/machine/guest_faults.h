// The fault classes of a host's guest machine and the events they strike in. Each host has its
// own table (`faultCases`: tests/machine/guest_fault_test.cpp, tests/windows/machine_test.cpp);
// fault_class_test.cpp runs every case on every host.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "guest_code.h"
#include "machine/events.h"
#include "machine/guest_guard.h"

struct FaultCase {
  const char* name;
  const char* report;    // the name on the standard output line
  const char* meaning;   // part of the sentence on standard error
  void (*emit)(asmjit::x86::Assembler& a, asmjit::Label mark);
  uint64_t rip;          // where the report points, when not at `mark` (0 when `mark` is unbound)
  bool lineOfCall = false;  // the report points after a call; its source line is the call's
};
extern const std::span<const FaultCase> faultCases;

// The case of that name in this host's table (its report name is the host's word for the fault).
inline const FaultCase& FaultNamed(const char* name) {
  for (const FaultCase& fault : faultCases)
    if (std::string(fault.name) == name) return fault;
  ADD_FAILURE() << "no fault case " << name;
  return faultCases.front();
}

struct EventKind {
  const char* name;
  int slot;
  uint32_t a;
};
inline const EventKind eventKinds[] = {{"EventLoad", SlotLoad, 0}, {"EventTick", SlotTick, 30}, {"EventKeyDown", SlotKeyDown, 65},
                                       {"EventMouseWheel", SlotMouseWheel, (uint32_t)-120}};

inline EventEntry EntryOf(int slot) { return slot == SlotLoad ? GuestEventThunks[SlotLoad] : HostHooks[slot]; }

constexpr uint32_t ShortDeadlineMs = 40;

class GuestFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetGuestWorld();
    SetGuestDeadline(ShortDeadlineMs);
  }
  void TearDown() override { SetGuestDeadline(DefaultGuestDeadlineMs); }
};
