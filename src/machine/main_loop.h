#pragma once
#include <cstdint>

// The minimum time between two ticks, in milliseconds.
constexpr uint32_t TickInterval = 30;
constexpr uint64_t TickIntervalNs = uint64_t(TickInterval) * 1000000;

// The tick rule of one pass, with the reading `now` of ClockNanoseconds taken before its messages
// were handled: when at least TickInterval ms have passed since *lastTick (a reading too), sets
// *delta to the milliseconds between the two readings in the guest's clock (TickCountAt,
// unsigned 32-bit, so across its wrap: never below TickInterval), sets *lastTick to now and
// returns true. Otherwise leaves *lastTick alone and returns false. The decision is taken on the
// fine clock, so a tick never comes early however the milliseconds fall.
bool TakeTick(uint64_t now, uint64_t* lastTick, uint32_t* delta);

// How long a pass may wait for messages, in nanoseconds: the time left until the next tick is
// due (0 when it is due).
uint64_t TimeUntilTick(uint64_t now, uint64_t lastTick);

// Delivers one tick to guest code through HostHooks slot 1, with the value delta and the clock
// reading `now` (tickCount gets TickCountAt(now)); `callStart` is a reading taken just before
// the call, from which the watchdog measures it. The main loop's tick, and the one a window
// procedure gives while the system holds the main loop (Windows' modal move and size loop).
void DeliverTick(uint32_t delta, uint64_t now, uint64_t callStart);

// Outside RunMainLoop (a window procedure): delivers the tick when it is due by the main loop's
// own rule and last tick. Returns whether it did.
bool DeliverTickIfDue();

// Outside RunMainLoop: nanoseconds until the next tick is due by the main loop's rule (0: due).
uint64_t TimeUntilNextTick();

// Ticks delivered so far (held ones too). A program that has seen this count grow since its
// load, without a fault or hang, has handled a tick.
extern uint64_t ticksDelivered;

// Waits, reads the clock, dispatches every pending message, delivers the tick when due; forever.
// Ends the process with EndProcess(0) as soon as the quit message is met.
[[noreturn]] void RunMainLoop();
