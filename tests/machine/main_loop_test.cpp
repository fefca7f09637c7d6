#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/events.h"
#include "machine/main_loop.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "processor_time.h"

namespace {

constexpr uint64_t Ms(double ms) { return uint64_t(ms * 1e6); }

// Readings of the fine clock: the decision counts nanoseconds, the delta whole milliseconds of
// the guest's clock.
TEST(TickRule, DeliversAfterThirtyMillisecondsOfTheFineClockAcrossTheWrap) {
  struct Case { uint64_t lastTick, now; bool tick; uint32_t delta; };
  const uint64_t wrap = Ms(4294967296.0);
  const Case cases[] = {
      {0, Ms(123456789), true, 123456789},  // the first tick carries the whole clock value
      {Ms(1000), Ms(1029), false, 0},
      {Ms(1000), Ms(1030), true, 30},
      {Ms(1000.9), Ms(1030.1), false, 0},   // 30 in whole milliseconds, 29.2 ms in fact
      {Ms(1000.9), Ms(1030.9), true, 30},
      {Ms(1000.99), Ms(1031), true, 31},    // the delta is the guest clock's: 1031 - 1000
      {Ms(1000), Ms(1030.99), true, 30},
      {wrap - Ms(16), wrap + Ms(14), true, 30},
      {wrap - Ms(16), wrap + Ms(13), false, 0},
      {Ms(500), Ms(500), false, 0},
  };
  for (const Case& c : cases) {
    uint64_t lastTick = c.lastTick;
    uint32_t delta = 0;
    EXPECT_EQ(TakeTick(c.now, &lastTick, &delta), c.tick) << c.lastTick << " -> " << c.now;
    EXPECT_EQ(lastTick, c.tick ? c.now : c.lastTick) << c.lastTick << " -> " << c.now;
    if (c.tick) {
      EXPECT_EQ(delta, c.delta) << c.lastTick << " -> " << c.now;
      EXPECT_EQ(delta, TickCountAt(c.now) - TickCountAt(c.lastTick));
    }
  }
}

TEST(TickRule, APassWithoutTickMeasuresAgainFromTheSameLastTick) {
  uint64_t lastTick = Ms(1000);
  uint32_t delta = 0;
  EXPECT_FALSE(TakeTick(Ms(1029), &lastTick, &delta));
  EXPECT_TRUE(TakeTick(Ms(1031), &lastTick, &delta));
  EXPECT_EQ(delta, 31u);
  EXPECT_EQ(lastTick, Ms(1031));
}

TEST(TickRule, WaitsOnlyUntilTheNextTickIsDue) {
  struct Case { uint64_t now, lastTick, wait; };
  const Case cases[] = {{Ms(1000), Ms(1000), Ms(30)}, {Ms(1010), Ms(1000), Ms(20)},
                        {Ms(1029.5), Ms(1000), Ms(0.5)}, {Ms(1030), Ms(1000), 0},
                        {Ms(900000), Ms(1000), 0}, {Ms(999), Ms(1000), 0}};
  for (const Case& c : cases) EXPECT_EQ(TimeUntilTick(c.now, c.lastTick), c.wait) << c.now << " " << c.lastTick;
}

// A model of the loop on real Windows, whose waits end only on the system timer's interrupt:
// every 15.625 ms by default, where GetTickCount64 also moves. Before: the rule on that
// millisecond clock with waits of whole milliseconds. After: the rule on the fine clock, waiting
// on a high-resolution timer (about 0.5 ms late at worst), or on the system timer raised to 1 ms.
// The real interval between ticking passes, in ms.
struct Intervals { double min, median, max; };

Intervals Summarise(std::vector<double> intervals) {
  std::sort(intervals.begin(), intervals.end());
  return {intervals.front(), intervals[intervals.size() / 2], intervals.back()};
}

// The first interrupt at or after `t` (ms) of a timer with period `period`.
double NextInterrupt(double t, double period) { return std::ceil(t / period - 1e-9) * period; }

Intervals ModelBefore(double start, double work) {
  const double period = 15.625;
  auto tickCount = [&](double t) { return uint32_t(std::floor(std::floor(t / period + 1e-9) * period)); };
  double t = start;
  uint32_t lastTick = 0;
  double lastTime = -1;
  std::vector<double> intervals;
  while (intervals.size() < 500) {
    uint32_t elapsed = tickCount(t) - lastTick;
    uint32_t wait = elapsed >= TickInterval - 1 ? 1 : TickInterval - elapsed;  // the old rule
    t = NextInterrupt(t + wait, period);
    uint32_t now = tickCount(t);
    if (now - lastTick >= TickInterval) {
      if (lastTime >= 0) intervals.push_back(t - lastTime);
      lastTick = now;
      lastTime = t;
    }
    t += work;  // the pass's own work
  }
  return Summarise(intervals);
}

Intervals ModelAfter(double start, double work, double interruptPeriod) {
  double t = start;
  uint64_t lastTick = 0;
  double lastTime = -1;
  std::vector<double> intervals;
  uint32_t jitter = 1;
  while (intervals.size() < 500) {
    double wait = double(TimeUntilTick(Ms(t), lastTick)) / 1e6;
    jitter = jitter * 1103515245 + 12345;
    if (interruptPeriod > 0) {
      t = NextInterrupt(t + std::ceil(wait - 1e-9), interruptPeriod);  // whole ms on the raised timer
    } else {
      t += wait + 0.5 * double(jitter >> 16) / 65536.0;  // the high-resolution timer
    }
    uint32_t delta;
    uint64_t before = lastTick;
    if (TakeTick(Ms(t), &lastTick, &delta)) {
      if (lastTime >= 0) intervals.push_back(t - lastTime);
      EXPECT_EQ(delta, TickCountAt(lastTick) - TickCountAt(before));
      lastTime = t;
    }
    t += work;
  }
  return Summarise(intervals);
}

TEST(TickModel, OnWindowsTimerTheTickKeepsThirtyMillisecondsOnlyWithAFinerWait) {
  for (double work : {0.05, 2.0}) {  // the pass's own work: messages and guest code
    for (double start : {1000.0, 1007.3}) {
      Intervals before = ModelBefore(start, work), highResolution = ModelAfter(start, work, 0),
                raised = ModelAfter(start, work, 1.0);
      std::printf("work %.2f ms, start %.1f ms: before %.3f / %.3f / %.3f ms; high-resolution timer "
                  "%.3f / %.3f / %.3f ms; raised system timer %.3f / %.3f / %.3f ms (min / median / max)\n",
                  work, start, before.min, before.median, before.max, highResolution.min, highResolution.median,
                  highResolution.max, raised.min, raised.median, raised.max);
      EXPECT_GE(before.median, 31.0);  // the fault the model shows: 31.25 or 46.875
      EXPECT_GE(highResolution.min, 30.0);
      EXPECT_NEAR(highResolution.median, 30.0, 0.6);
      EXPECT_GE(raised.min, 30.0);
      EXPECT_LE(raised.median, 31.01);
    }
  }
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
  PostQuit();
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
