// The watchdog: a thread that interrupts a guest call which has run past the deadline. The
// guest entry pays only for counting its calls; the watchdog samples that count.
//
// It samples only when a wake timer goes off. While no call runs it sets the timer one sight
// period ahead; the main loop, which runs no call while it does so, keeps pushing the timer back,
// so that an idle host never wakes the watchdog, yet a call is seen within one period of its
// start, since nothing else can push the timer while the call runs. An idle pass runs only its
// tick, and the tick's start is noted: the watchdog measures that call from there however late it
// first sees it, so for idle passes the main loop keeps the timer far ahead and sets it again only
// once in a long while, not in every pass.
//
// A pause of the whole process (SIGSTOP, Ctrl+Z, a debugger) is not time the call ran: the timer
// then goes off far later than it was due, and the deadline starts again.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "machine/machine_hooks.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "platform/wake_timer.h"

static std::atomic<uint32_t> guestDeadlineMs{DefaultGuestDeadlineMs};

constexpr uint64_t Millisecond = 1000000;

// How late a call may be first seen, and how often a stopped call is interrupted again.
static uint32_t SightPeriod(uint32_t deadline) { return std::clamp(deadline / 10, 1u, 50u); }

// How far ahead idle passes set the timer: it need only go off before the deadline of a tick that
// hangs, which is timed from its noted start.
static uint32_t IdleLead(uint32_t deadline) { return std::clamp(deadline / 2, SightPeriod(deadline), 1000u); }

// Idle passes set the timer again once less than this is left on it: more than the longest wait
// of a pass (one tick interval) and the pass's own work.
constexpr uint64_t ShortLeadNs = 60 * Millisecond;

// A timer that goes off this much later than it was due means that the process did not run.
constexpr uint64_t PauseNs = 250 * Millisecond;

// When the wake timer was last set to go off (a reading taken before it was set, plus its time).
static std::atomic<uint64_t> wakeDue;

// The noted start of the tick's call: the call with serial tickCallSerial (0: none noted).
static std::atomic<uint32_t> tickCallSerial;
static std::atomic<uint64_t> tickCallStart;

static void SetWakeTimerFrom(uint64_t now, uint32_t milliseconds) {
  wakeDue.store(now + milliseconds * Millisecond, std::memory_order_relaxed);
  SetWakeTimer(milliseconds);
}

void SetGuestDeadline(uint32_t milliseconds) {
  guestDeadlineMs.store(milliseconds);
  SetWakeTimerFrom(ClockNanoseconds(), 0);  // the watchdog plans again with the new period
}

uint32_t GuestDeadline() { return guestDeadlineMs.load(); }

void PushBackGuestWatch(uint64_t now, bool closely) {
  uint32_t deadline = GuestDeadline();
  if (closely) {
    SetWakeTimerFrom(now, SightPeriod(deadline));
  } else if ((int64_t)(wakeDue.load(std::memory_order_relaxed) - now) < (int64_t)ShortLeadNs) {
    SetWakeTimerFrom(now, IdleLead(deadline));
  }
}

void NoteTickCallStart(uint64_t callStart) {
  tickCallStart.store(callStart, std::memory_order_relaxed);
  uint32_t serial = __atomic_load_n(&guestControl.serial, __ATOMIC_RELAXED) + 1;
  tickCallSerial.store(serial ? serial : 1, std::memory_order_release);
}

void NoteTickCallEnd() { tickCallSerial.store(0, std::memory_order_release); }

// When the call `serial`, running at `now`, began at the latest: the tick's noted start when it
// is that call, otherwise now.
static uint64_t CallStart(uint32_t serial, uint64_t now) {
  if (tickCallSerial.load(std::memory_order_acquire) != serial) return now;
  uint64_t start = tickCallStart.load(std::memory_order_relaxed);
  return (int64_t)(now - start) > 0 ? start : now;
}

// Guest code ended the main thread by a system call of its own: the call never returns, and
// without that thread nothing draws, loads or handles the window. End the process, with a word.
[[noreturn]] static void EndWithoutMainThread() {
  ErrorPrint("%s: the program ended ZUNO's main thread (an exit system call in guest code); "
             "ZUNO cannot go on without it and ends.\n",
             machineHooks.reportTool);
  ExitProcess(1);
}

// How many deadlines a stop may go undelivered. The main thread can be where no stop reaches
// it: in a system call the guest made itself (Sleep(INFINITE) on Windows), or with the
// watchdog's signal blocked by guest code. Nothing draws, loads or handles the window meanwhile.
constexpr uint32_t UndeliveredStopDeadlines = 3;
// And never sooner than this: with a short deadline (tests use a few milliseconds) a stop that
// a busy machine delivers late is not a stuck call.
constexpr uint32_t UndeliveredStopMinimumMs = 2000;

[[noreturn]] static void EndWithStuckCall(uint32_t tried) {
  ErrorPrint(
      "%s: the program is stuck where ZUNO cannot stop it (a system call made by guest code, "
      "or its own code outside guest memory) and still runs %u ms after it was first stopped; "
      "ZUNO cannot go on without its main thread and ends.\n",
      machineHooks.reportTool, tried);
  ExitProcess(1);
}

static void WatchGuest() {
  bool seen = false;
  uint32_t seenSerial = 0, stopTries = 0;
  uint64_t seenAt = 0, stopAt = 0;
  for (;;) {
    WaitWakeTimer();
    uint64_t now = ClockNanoseconds();
    bool paused = (int64_t)(now - wakeDue.load(std::memory_order_relaxed)) > (int64_t)PauseNs;
    uint32_t deadline = GuestDeadline();
    uint32_t period = SightPeriod(deadline);
    uint8_t state = __atomic_load_n(&guestControl.state, __ATOMIC_ACQUIRE);
    uint32_t serial = __atomic_load_n(&guestControl.serial, __ATOMIC_ACQUIRE);
    if (state == GUEST_IDLE) {
      seen = false;
      SetWakeTimerFrom(now, period);
      continue;
    }
    if (!seen || serial != seenSerial || paused) {
      // First sight of this call, or the first since a pause: never stopped early.
      seen = true;
      stopTries = 0;
      seenSerial = serial;
      seenAt = paused ? now : CallStart(serial, now);
    }
    // The deadline and one more millisecond: the noted start is read just before the call.
    uint64_t ran = now - seenAt, limit = (deadline + 1) * Millisecond;
    if (ran >= limit) {
      // Again every period until the call has ended. Given up after enough tries and time since
      // the first, so that a pause of the whole process never counts; a call inside a host
      // function ends when that returns.
      if (stopTries++ == 0) stopAt = now;
      uint32_t giveUp = std::max(UndeliveredStopDeadlines * deadline, UndeliveredStopMinimumMs);
      uint64_t tried = now - stopAt;
      if (state == GUEST_RUNNING && stopTries > giveUp / period && tried > giveUp * Millisecond) {
        EndWithStuckCall((uint32_t)(tried / Millisecond));
      }
      if (!InterruptMainThread(serial)) EndWithoutMainThread();
      SetWakeTimerFrom(now, period);
    } else {
      uint32_t left = (uint32_t)((limit - ran + Millisecond - 1) / Millisecond);
      SetWakeTimerFrom(now, std::min(period, left));
    }
  }
}

void StartGuestWatchdog() {
  if (!CreateWakeTimer()) FailFatally("Could not allocate sufficient memory.");
  PushBackGuestWatch(ClockNanoseconds(), true);
  std::thread(WatchGuest).detach();
}
