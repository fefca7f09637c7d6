// A one-shot timer that one thread sleeps on and any thread may set: the guest watchdog's alarm,
// which the main loop keeps pushing back so that an idle host never wakes the watchdog.
#pragma once
#include <cstdint>

// Creates the timer, not set. False when the system refuses one.
bool CreateWakeTimer();

// Makes the timer go off `milliseconds` from now (0: at once), replacing the time set before.
// Does nothing before CreateWakeTimer.
void SetWakeTimer(uint32_t milliseconds);

// Sleeps until the timer has gone off (at once when it went off since the last return).
void WaitWakeTimer();
