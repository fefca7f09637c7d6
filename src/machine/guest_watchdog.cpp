// The watchdog: a thread that interrupts a guest call which has run past the deadline. The
// guest entry pays only for counting its calls; the watchdog samples that count.
//
// It samples only when a wake timer goes off. While no call runs it sets the timer one sight
// period ahead, and every pass of the main loop (which runs no call while it sets it) pushes it
// back again: an idle host never wakes the watchdog, yet a call is always seen within one period
// of its start, since nothing else can push the timer while the call runs.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "platform/wake_timer.h"

static std::atomic<uint32_t> guestDeadlineMs{DefaultGuestDeadlineMs};

// How late a call may be first seen, and how often a stopped call is interrupted again.
static uint32_t SightPeriod(uint32_t deadline) { return std::clamp(deadline / 10, 1u, 50u); }

void SetGuestDeadline(uint32_t milliseconds) {
  guestDeadlineMs.store(milliseconds);
  SetWakeTimer(0);  // the watchdog plans again with the new period
}

uint32_t GuestDeadline() { return guestDeadlineMs.load(); }

void PushBackGuestWatch() { SetWakeTimer(SightPeriod(GuestDeadline())); }

// Guest code ended the main thread by a system call of its own: the call never returns, and
// without that thread nothing draws, loads or handles the window. End the process, with a word.
[[noreturn]] static void EndWithoutMainThread() {
  ErrorPrint(
               "zuno: the program ended ZUNO's main thread (an exit system call in guest code); "
               "ZUNO cannot go on without it and ends.\n");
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
      "zuno: the program is stuck where ZUNO cannot stop it (a system call made by guest code, "
      "or its own code outside guest memory) and still runs %u ms after it was first stopped; "
      "ZUNO cannot go on without its main thread and ends.\n",
      tried);
  ExitProcess(1);
}

static void WatchGuest() {
  bool seen = false;
  uint32_t seenSerial = 0, seenAt = 0, stopTries = 0, stopAt = 0;
  for (;;) {
    WaitWakeTimer();
    uint32_t deadline = GuestDeadline();
    uint32_t period = SightPeriod(deadline);
    uint8_t state = __atomic_load_n(&guestControl.state, __ATOMIC_ACQUIRE);
    uint32_t serial = __atomic_load_n(&guestControl.serial, __ATOMIC_ACQUIRE);
    uint32_t now = GetTickCount();
    if (state == GUEST_IDLE) {
      seen = false;
      SetWakeTimer(period);
      continue;
    }
    if (!seen || serial != seenSerial) {
      // First sight of this call: it began at or before now, so it is never stopped early.
      seen = true;
      stopTries = 0;
      seenSerial = serial;
      seenAt = now;
    }
    // More than the deadline in whole milliseconds: the clock's truncation never shortens it.
    uint32_t ran = now - seenAt;
    if (ran > deadline) {
      // Again every period until the call has ended. Given up after enough tries and time since
      // the first, so that a pause of the whole process never counts; a call inside a host
      // function ends when that returns.
      if (stopTries++ == 0) stopAt = now;
      uint32_t giveUp = std::max(UndeliveredStopDeadlines * deadline, UndeliveredStopMinimumMs);
      if (state == GUEST_RUNNING && stopTries > giveUp / period && now - stopAt > giveUp) EndWithStuckCall(now - stopAt);
      if (!InterruptMainThread(serial)) EndWithoutMainThread();
      SetWakeTimer(period);
    } else {
      SetWakeTimer(std::min(period, deadline + 1 - ran));
    }
  }
}

void StartGuestWatchdog() {
  if (!CreateWakeTimer()) FailFatally("Could not allocate sufficient memory.");
  PushBackGuestWatch();
  std::thread(WatchGuest).detach();
}
