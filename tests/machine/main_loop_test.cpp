#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "machine/events.h"
#include "machine/main_loop.h"
#include "platform/messages.h"
#include "processor_time.h"

namespace {

TEST(TickRule, DeliversAfterThirtyMillisecondsAcrossTheWrap) {
  struct Case { uint32_t lastTick, now; bool tick; uint32_t delta, lastAfter; };
  const Case cases[] = {
      {0, 123456789, true, 123456789, 123456789},  // the first tick carries the whole clock value
      {1000, 1029, false, 0, 1000},
      {1000, 1030, true, 30, 1030},
      {0xFFFFFFF0u, 14, true, 30, 14},
      {0xFFFFFFF0u, 13, false, 0, 0xFFFFFFF0u},
      {500, 500, false, 0, 500},
  };
  for (const Case& c : cases) {
    uint32_t lastTick = c.lastTick, delta = 0;
    EXPECT_EQ(TakeTick(c.now, &lastTick, &delta), c.tick) << c.lastTick << " -> " << c.now;
    EXPECT_EQ(lastTick, c.lastAfter) << c.lastTick << " -> " << c.now;
    if (c.tick) {
      EXPECT_EQ(delta, c.delta) << c.lastTick << " -> " << c.now;
    }
  }
}

TEST(TickRule, APassWithoutTickMeasuresAgainFromTheSameLastTick) {
  uint32_t lastTick = 1000, delta = 0;
  EXPECT_FALSE(TakeTick(1029, &lastTick, &delta));
  EXPECT_TRUE(TakeTick(1031, &lastTick, &delta));
  EXPECT_EQ(delta, 31u);
  EXPECT_EQ(lastTick, 1031u);
}

TEST(TickRule, WaitsOnlyUntilTheNextTickIsDue) {
  struct Case { uint32_t now, lastTick, wait; };
  const Case cases[] = {{1000, 1000, 30}, {1010, 1000, 20}, {1029, 1000, 1}, {1030, 1000, 1},
                        {900000, 1000, 1}, {2, 0xFFFFFFF0u, 12}, {999, 1000, 1}};
  for (const Case& c : cases) EXPECT_EQ(TimeUntilTick(c.now, c.lastTick), c.wait) << c.now << " " << c.lastTick;
}

// The real loop, in a child process: ticks through HostHooks slot 1 at least 30 ms apart, little
// processor time while it waits, then the quit message.
uint32_t ticks, previousNow;
bool quitPosted;
std::chrono::steady_clock::time_point loopStart;
double cpuStart;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::_Exit(2);
}

void RecordTick(uint32_t delta, uint32_t now) {
  if (quitPosted) Fail("a tick after the quit message");
  if (ticks == 0 && delta != now) Fail("the first tick does not carry the clock value");
  if (ticks > 0 && (delta < 30 || delta != now - previousNow)) Fail("ticks closer than 30 ms");
  previousNow = now;
  if (++ticks < 21) return;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
  double cpu = ProcessorSeconds() - cpuStart;
  std::fprintf(stderr, "20 ticks in %.0f ms, %.0f ms of processor time\n", wall * 1000, cpu * 1000);
  if (cpu > wall / 4) Fail("the loop spins");
  std::fprintf(stderr, "twenty ticks\n");
  PostQuitMessage();
  quitPosted = true;
}

void RunLoopWithRecordedTicks() {
  InitMessageQueue();
  HostHooks[SlotTick] = RecordTick;
  loopStart = std::chrono::steady_clock::now();
  cpuStart = ProcessorSeconds();
  RunMainLoop();
}

TEST(MainLoopDeathTest, TicksAtLeastThirtyMsApartWithoutSpinningThenQuitEndsWithZero) {
  EXPECT_EXIT(RunLoopWithRecordedTicks(), testing::ExitedWithCode(0), "twenty ticks");
}

}  // namespace
