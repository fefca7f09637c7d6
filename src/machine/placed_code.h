// The host's copy of the code last placed in CodeArea, as it was assembled: what a breakpoint
// that a debugger left behind (killed with its breakpoints inserted) is undone from.
#pragma once
#include <cstdint>

#include "machine/guest_guard.h"

// Keeps `size` bytes of `code`, the code that now stands in CodeArea.
void NotePlacedCode(const uint8_t* code, uint64_t size);

// The copy, and its size.
const uint8_t* PlacedCode(uint64_t* size);

// A stop at an int3 that the placed code does not hold, with no debugger attached: a debugger's
// breakpoint left behind. Puts back every such byte (saying so on stderr, once) and lets events
// through again; true then, and the stop is not the program's. False for any other stop.
bool UndoLeftBreakpoints(const GuestStop& stop);
