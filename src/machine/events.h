// Event delivery into guest code: codes, the two tables, and the bridge's controls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/event_list.h"

#define ZUNO_EVENT_CODE(Name, code, ...) constexpr uint32_t Event##Name = code;
ZUNO_EVENTS(ZUNO_EVENT_CODE)
#undef ZUNO_EVENT_CODE

// Slots of both tables, in the lists' order (slot order differs from code order).
enum : int {
#define ZUNO_EVENT_SLOT(Name, ...) Slot##Name,
  ZUNO_EVENTS(ZUNO_EVENT_SLOT) ZUNO_HOST_SLOTS(ZUNO_EVENT_SLOT)
#undef ZUNO_EVENT_SLOT
  EventSlotCount
};

#define ZUNO_COUNT_ONE(...) +1
constexpr int GuestEventCount = 0 ZUNO_EVENTS(ZUNO_COUNT_ONE);
#undef ZUNO_COUNT_ONE

using EventEntry = void (*)(uint32_t a, uint32_t b);
extern EventEntry HostHooks[EventSlotCount];
extern EventEntry GuestEventThunks[EventSlotCount];

void FillHostHooks();
void FillGuestEventThunks();
void IgnoreEvent(uint32_t a, uint32_t b);

// Events are held back while CodeArea holds no runnable code (at start, and after a guest fault).
// A load that placed code calls this before it delivers EventLoad.
void ReleaseGuestHold();

// Set by the loader: the program file as a fault report names it for editors; null when unknown.
extern const char* codeFileName;
