// Second-level event table, the hold on event delivery, and the host functions behind the
// guest's blit and ToggleFullscreen.
#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"

EventEntry GuestEventThunks[EventSlotCount];

static int DoNothing() { return 0; }
#define ZUNO_HOST_CALL_FUNCTION(Name, field, offset, function) int (*function##Function)() = DoNothing;
ZUNO_HOST_CALLS(ZUNO_HOST_CALL_FUNCTION)
#undef ZUNO_HOST_CALL_FUNCTION
int (*codeLineLookup)(uint32_t offset, int* column);
bool (*codeLineText)(int line, char* text, size_t capacity);
uint32_t (*codeEndLookup)(int* line, int* column);
const char* codeFileName;
bool (*rollBackAfterStop)();

void FillGuestEventThunks() {
  // Each event enters guest code through its own entry; a host slot through the entry its list
  // names (system keys reach guest code exactly as other keys; characters never do).
#define ZUNO_EVENT_THUNK(Name, ...) GuestEventThunks[Slot##Name] = ZunoGuest##Name;
#define ZUNO_HOST_SLOT_THUNK(Name, entry, hook) GuestEventThunks[Slot##Name] = entry;
  ZUNO_EVENTS(ZUNO_EVENT_THUNK)
  ZUNO_HOST_SLOTS(ZUNO_HOST_SLOT_THUNK)
#undef ZUNO_EVENT_THUNK
#undef ZUNO_HOST_SLOT_THUNK
  ArmGuestEntry();
}

void ReleaseGuestHold() { guestControl.hold = 0; }
