// The main loop: the host's only clock and the only source of ticks.
#include "machine/main_loop.h"

#include "machine/events.h"
#include "machine/guest_guard.h"
#include "platform/messages.h"
#include "platform/process.h"

uint64_t ticksDelivered;

void (*beforeProcessEnd)();

static void EndProcess() {
  if (beforeProcessEnd) beforeProcessEnd();
  ExitProcess(0);
}

bool TakeTick(uint32_t now, uint32_t* lastTick, uint32_t* delta) {
  uint32_t elapsed = now - *lastTick;
  if (elapsed < TickInterval) return false;
  *lastTick = now;
  *delta = elapsed;
  return true;
}

uint32_t TimeUntilTick(uint32_t now, uint32_t lastTick) {
  uint32_t elapsed = now - lastTick;
  return elapsed >= TickInterval - 1 ? 1 : TickInterval - elapsed;
}

void RunMainLoop() {
  uint32_t lastTick = 0;
  for (;;) {
    WaitMessage(TimeUntilTick(GetTickCount(), lastTick));
    PushBackGuestWatch();
    uint32_t now = GetTickCount();
    if (!PumpMessages()) EndProcess();
    uint32_t delta;
    if (TakeTick(now, &lastTick, &delta)) {
      HostHooks[SlotTick](delta, now);
      ++ticksDelivered;  // after the call: a tick that faults does not count as handled
    }
  }
}
