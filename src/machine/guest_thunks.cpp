// Second-level event table, the hold on event delivery, and the host functions behind the
// guest's blit and ToggleFullscreen.
#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"

EventEntry GuestEventThunks[EventSlotCount];

static int DoNothing() { return 0; }
int (*blitFunction)() = DoNothing;
int (*toggleFullscreenFunction)() = DoNothing;
int (*codeLineLookup)(uint32_t offset, int* column);
bool (*codeLineText)(int line, char* text, size_t capacity);
uint32_t (*codeEndLookup)(int* line, int* column);
const char* codeFileName;
bool (*rollBackAfterStop)();

void FillGuestEventThunks() {
  // System keys reach guest code exactly as other keys; characters never do.
  const EventEntry thunks[EventSlotCount] = {
      ZunoGuestLoad,      ZunoGuestTick,     ZunoGuestMouseMove, ZunoGuestMouseDown,
      ZunoGuestMouseUp,   ZunoGuestMouseWheel, ZunoGuestKeyDown, ZunoGuestKeyUp,
      ZunoGuestKeyDown,   ZunoGuestKeyUp,    IgnoreEvent,        IgnoreEvent};
  for (int slot = 0; slot < EventSlotCount; ++slot) GuestEventThunks[slot] = thunks[slot];
  ArmGuestEntry();
}

void ReleaseGuestHold() { guestControl.hold = 0; }
