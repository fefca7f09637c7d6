// The main loop: the host's only clock and the only source of ticks.
#include "machine/main_loop.h"

#include "machine/blit_watch.h"
#include "machine/events.h"
#include "machine/guest_guard.h"
#include "machine/machine_hooks.h"
#include "machine/window_notice.h"
#include "platform/messages.h"
#include "platform/process.h"

uint64_t ticksDelivered;


// The reading of the pass that delivered the last tick: 0, the system's start, before the first.
static uint64_t lastTick;

static void EndProcess() {
  if (machineHooks.beforeProcessEnd) machineHooks.beforeProcessEnd();
  EndProcess(0);
}

bool TakeTick(uint64_t now, uint64_t* lastTick, uint32_t* delta) {
  if (now - *lastTick < TickIntervalNs) return false;
  *delta = TickCountAt(now) - TickCountAt(*lastTick);
  *lastTick = now;
  return true;
}

uint64_t TimeUntilTick(uint64_t now, uint64_t lastTick) {
  uint64_t elapsed = now - lastTick;
  return elapsed >= TickIntervalNs ? 0 : TickIntervalNs - elapsed;
}

void DeliverTick(uint32_t delta, uint64_t now, uint64_t callStart) {
  NoteTickCallStart(callStart);
  HostHooks[SlotTick](delta, TickCountAt(now));
  NoteTickCallEnd();
  ++ticksDelivered;  // after the call: a tick that faults does not count as handled
}

bool DeliverTickIfDue() {
  uint64_t now = ClockNanoseconds();
  uint32_t delta;
  if (!TakeTick(now, &lastTick, &delta)) return false;
  DeliverTick(delta, now, now);
  PresentChangedNotice();
  return true;
}

uint64_t TimeUntilNextTick() { return TimeUntilTick(ClockNanoseconds(), lastTick); }

// A pass reads the clock once after its wait. Only a pass that ran something (messages, a tick)
// reads it again before the next wait, which must count from the end of that work.
void RunMainLoop() {
  uint64_t now = ClockNanoseconds();
  for (;;) {
    bool pending = WaitMessage(now, TimeUntilTick(now, lastTick));
    if (machineHooks.afterWait) machineHooks.afterWait();
    now = ClockNanoseconds();
    uint64_t callStart = now;
    if (pending) {
      PushBackGuestWatch(now, true);
      if (!PumpMessages()) EndProcess();
      callStart = ClockNanoseconds();
    }
    uint32_t delta;
    bool ticked = TakeTick(now, &lastTick, &delta);
    if (ticked) DeliverTick(delta, now, callStart);
    if (pending || ticked) PresentChangedNotice();  // after the program's own frame, if any
    if (pending || ticked) now = ClockNanoseconds();
    CheckForMissingBlit(now);
    // After the tick, whose start is noted: nothing delays its guest code.
    if (!pending) PushBackGuestWatch(now, false);
  }
}
