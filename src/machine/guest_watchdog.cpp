// The watchdog: a thread that interrupts a guest call which has run past the deadline. The
// guest entry pays only for counting its calls; the watchdog samples that count.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "platform/process.h"

static std::atomic<uint32_t> guestDeadlineMs{DefaultGuestDeadlineMs};

void SetGuestDeadline(uint32_t milliseconds) { guestDeadlineMs.store(milliseconds); }
uint32_t GuestDeadline() { return guestDeadlineMs.load(); }

// Poll often enough that a call is stopped at most two periods after its deadline.
static uint32_t PollPeriod(uint32_t deadline) { return std::clamp(deadline / 10, 1u, 25u); }

static void WatchGuest() {
  bool seen = false;
  uint32_t seenSerial = 0, seenAt = 0;
  for (;;) {
    uint32_t deadline = GuestDeadline();
    std::this_thread::sleep_for(std::chrono::milliseconds(PollPeriod(deadline)));
    uint8_t state = __atomic_load_n(&guestControl.state, __ATOMIC_ACQUIRE);
    uint32_t serial = __atomic_load_n(&guestControl.serial, __ATOMIC_ACQUIRE);
    uint32_t now = GetTickCount();
    if (state == GUEST_IDLE) {
      seen = false;
    } else if (!seen || serial != seenSerial) {
      // First sight of this call: it began at most one period ago, so it is never stopped early.
      seen = true;
      seenSerial = serial;
      seenAt = now;
    } else if (now - seenAt >= deadline) {
      InterruptMainThread(serial);  // again every period until the call has ended
    }
  }
}

void StartGuestWatchdog() { std::thread(WatchGuest).detach(); }
