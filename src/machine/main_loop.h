#pragma once
#include <cstdint>

// The minimum time between two ticks, in milliseconds of GetTickCount.
constexpr uint32_t TickInterval = 30;

// The tick rule of one pass, with the clock reading `now` taken before its messages were
// handled: when at least TickInterval ms (unsigned 32-bit, so across the clock's wrap) have
// passed since *lastTick, sets *delta to that time and *lastTick to now and returns true.
// Otherwise leaves *lastTick alone and returns false.
bool TakeTick(uint32_t now, uint32_t* lastTick, uint32_t* delta);

// How long a pass may wait for messages: the time left until the next tick is due, at least 1 ms.
uint32_t TimeUntilTick(uint32_t now, uint32_t lastTick);

// Ticks delivered so far (held ones too). A program that has seen this count grow since its
// load, without a fault or hang, has handled a tick.
extern uint64_t ticksDelivered;

// Called once when the main loop meets the quit message, just before the process ends (a
// recording finishes its file there). Null: nothing to do.
extern void (*beforeProcessEnd)();

// Waits, reads the clock, dispatches every pending message, delivers the tick when due; forever.
// Ends the process with ExitProcess(0) as soon as the quit message is met.
[[noreturn]] void RunMainLoop();
