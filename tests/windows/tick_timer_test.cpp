// The tick's timer on Windows, read back: Wine's waits are exact whatever the timer, so what real
// Windows needs is checked as the calls made. The high-resolution waitable timer where the system
// has it, the system timer raised to 1 ms where it has not; either way the wait ends at the due
// time and not before.
#include <gtest/gtest.h>

#include <cstdio>

#include "machine/main_loop.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/windows/tick_timer_win32.h"

namespace {

// Waits for a 30 ms tick `rounds` times in a row; returns the shortest and longest real wait.
void WaitForTicks(int rounds, double* shortest, double* longest) {
  *shortest = 1e9;
  *longest = 0;
  for (int i = 0; i < rounds; ++i) {
    uint64_t start = ClockNanoseconds(), now = start;
    while (TimeUntilTick(now, start) > 0) {
      WaitMessage(now, TimeUntilTick(now, start));
      now = ClockNanoseconds();
    }
    double ms = double(now - start) / 1e6;
    *shortest = ms < *shortest ? ms : *shortest;
    *longest = ms > *longest ? ms : *longest;
  }
}

TEST(TickTimer, TheHighResolutionTimerWhereTheSystemHasItAndTheWaitEndsOnTime) {
  InitMessageQueue();
  ASSERT_NE(tickTimerKind, TickTimerNone);
  std::printf("tick timer: %s\n", tickTimerKind == TickTimerHighResolution
                                     ? "high-resolution waitable timer"
                                     : "system timer raised with timeBeginPeriod(1)");
  if (tickTimerKind == TickTimerSystemPeriod) {
    EXPECT_EQ(tickPeriodResult, 0u) << "timeBeginPeriod(1) failed";
  }
  double shortest, longest;
  WaitForTicks(20, &shortest, &longest);
  std::printf("30 ms waits: %.3f to %.3f ms\n", shortest, longest);
  EXPECT_GE(shortest, 30.0);
}

TEST(TickTimer, WithoutTheHighResolutionTimerTheSystemTimerIsRaisedToOneMillisecond) {
  InitMessageQueue();
  CreateTickTimer(false);
  EXPECT_EQ(tickTimerKind, TickTimerSystemPeriod);
  EXPECT_EQ(tickPeriodResult, 0u) << "timeBeginPeriod(1) was not called, or failed";
  double shortest, longest;
  WaitForTicks(20, &shortest, &longest);
  std::printf("30 ms waits on the raised system timer: %.3f to %.3f ms\n", shortest, longest);
  EXPECT_GE(shortest, 30.0);
  CreateTickTimer(true);
}

}  // namespace
