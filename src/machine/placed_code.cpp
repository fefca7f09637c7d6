// The code as placed, and the undoing of breakpoints left in it.
#include "machine/placed_code.h"

#include <cstring>

#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "platform/log_queue.h"
#include "platform/debugger_presence.h"

namespace {

constexpr uint8_t BreakpointByte = 0xcc;

struct {
  uint8_t code[CodeAreaSize];
  uint64_t size;
  bool told;  // the line on stderr comes once
} placed;

}  // namespace

void NotePlacedCode(const uint8_t* code, uint64_t size) {
  placed.size = size < CodeAreaSize ? size : CodeAreaSize;
  // The size is clamped first, so the copy cannot overrun the array. When `code` is the pointer
  // PlacedCode returned, the bytes are already in place.
  if (code != placed.code) std::memmove(placed.code, code, size_t(placed.size));
}

const uint8_t* PlacedCode(uint64_t* size) {
  *size = placed.size;
  return placed.code;
}

bool UndoLeftBreakpoints(const GuestStop& stop) {
  // The range check keeps `at` below inside the copy; with nothing placed the size is 0 and every
  // stop is refused.
  if (stop.cause != TrapBreakpoint || stop.rip < CodeArea || stop.rip >= CodeArea + placed.size) return false;
  uint8_t* code = GuestBytes(CodeArea);
  uint64_t at = stop.rip - CodeArea;
  // An int3 the program was assembled with stands in both copies, so it stays the program's own
  // stop.
  if (code[at] != BreakpointByte || placed.code[at] == BreakpointByte || DebuggerAttached()) return false;
  // Clears the other leftovers too, not just the one hit. Bytes changed to anything but 0xcc keep
  // their new value.
  for (uint64_t i = 0; i < placed.size; i++)
    if (code[i] == BreakpointByte && placed.code[i] != BreakpointByte) code[i] = placed.code[i];
  if (!placed.told)
    ErrorPrint("zuno: the program met a breakpoint at 0x%llx that a debugger left behind (none is attached "
               "now): its code is put back as it was assembled\n",
               (unsigned long long)stop.rip);
  placed.told = true;
  ReleaseGuestHold();
  return true;
}
