// One mapping of GuestMemory per test process, made by the start-up steps themselves.
#include <gtest/gtest.h>

#include "machine/events.h"
#include "machine/guest_memory.h"

namespace {
struct GuestMachineEnvironment : testing::Environment {
  void SetUp() override {
    InitGuestMemory();
    FillHostHooks();
    FillGuestEventThunks();
  }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The watchdog thread exists from the start: death tests must re-execute, not fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::AddGlobalTestEnvironment(new GuestMachineEnvironment);
  return RUN_ALL_TESTS();
}
