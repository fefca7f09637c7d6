// The hint for a program that runs but never shows anything: one that has not called blit within
// a second of its load gets a notice in the window (and a line on standard error) saying that
// nothing is shown until it does; its first blit takes the notice away.
#pragma once
#include <cstdint>

// The notice's text.
extern const char noBlitNotice[];

// A load placed new code, at `now` (a ClockNanoseconds reading): the watch for its first blit
// starts again, and a notice of the previous program's goes.
void WatchForFirstBlit(uint64_t now);

// blit was called: the watch ends, and its notice goes. Called by each host's blit.
void NoteBlit();

// Once per pass of the main loop: a second after the load without a blit, and with no other
// notice shown, the hint goes up.
void CheckForMissingBlit(uint64_t now);
