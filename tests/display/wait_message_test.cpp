// The main loop's wait counts its time from the caller's reading of the clock, not from when it
// begins to wait: whatever ran in between (the wait's own flush and reads of the X connection, a
// busy machine holding the thread) must not make the next tick later. Both ways of waiting: SDL's
// before a window exists, and the X connection's once it does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "platform/messages.h"
#include "platform/process.h"
#include "platform/sdl/window_sdl.h"
#include "window_harness.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr uint64_t Millisecond = 1000000;

// WaitMessage told that its caller read the clock 200 ms ago and wants 250 ms: it waits about
// 50 ms. True when it ran out with nothing come; *waitedMs says how long it took.
bool WaitLate(int64_t* waitedMs) {
  uint64_t now = ClockNanoseconds();
  auto start = std::chrono::steady_clock::now();
  bool pending = WaitMessage(now - 200 * Millisecond, 250 * Millisecond);
  *waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return !pending;
}

void Ignore(const Message&) {}

TEST(WaitMessage, CountsFromTheCallersReadingOfTheClock) {
  ASSERT_TRUE(StartXServer(1280, 800));
  setenv("DISPLAY", DisplayName().c_str(), 1);
  InitMessageQueue();
  SetWindowProc(Ignore);
  int64_t waited = 0;
  WaitLate(&waited);  // SDL's wait returns after its timeout whatever came
  EXPECT_LT(waited, 150) << "without a window";

  ASSERT_TRUE(CreateMainWindow("ZUNO", 640, 360));
  ShowMainWindow();
  // The window's first events end waits at once: until one runs out, pump them.
  bool ranOut = false;
  for (int tries = 0; tries < 50 && !ranOut; ++tries) {
    ranOut = WaitLate(&waited);
    if (!ranOut) PumpMessages();
  }
  ASSERT_TRUE(ranOut) << "every wait found events";
  EXPECT_LT(waited, 150) << "on the X connection";
  StopXServer();
}

}  // namespace
