// Which timer the main loop's wait uses on this host, read back by the tests: the contract Wine
// cannot show (its waits are exact either way).
#pragma once

enum TickTimerKind {
  TickTimerNone,            // the message queue has not been started
  TickTimerHighResolution,  // a waitable timer made with CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
  TickTimerSystemPeriod,    // the system timer raised to 1 ms with timeBeginPeriod(1)
};
extern TickTimerKind tickTimerKind;
// What timeBeginPeriod(1) returned (0, TIMERR_NOERROR, when it took); ~0u when never called.
extern unsigned tickPeriodResult;

// Makes the tick's timer: the high-resolution one when `highResolution` and the system has it,
// otherwise the raised system timer. InitMessageQueue calls it with true when no test did first.
void CreateTickTimer(bool highResolution);
