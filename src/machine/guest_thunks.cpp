// Second-level event table and the hold on event delivery.
#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"

EventEntry GuestEventThunks[EventSlotCount];

const char* codeFileName;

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
