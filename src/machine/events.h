// Event delivery into guest code: codes, the two tables, and the bridge's controls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/event_list.h"
#include "machine/host_call_list.h"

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

// The host functions that the thunks call (blitFunction, toggleFullscreenFunction, ...); the
// display sets them. Until then they do nothing and return 0.
#define ZUNO_HOST_CALL_FUNCTION(Name, field, offset, function) extern int (*function##Function)();
ZUNO_HOST_CALLS(ZUNO_HOST_CALL_FUNCTION)
#undef ZUNO_HOST_CALL_FUNCTION

// Set by the loader: the source line (and column) of the statement that produced the byte at
// offset `offset` of CodeArea, or 0 when unknown. Used by the fault report.
extern int (*codeLineLookup)(uint32_t offset, int* column);
// Set by the loader: copies the text of source line `line` (from 1) of the program now in
// CodeArea into `text` (at most `capacity` bytes with the terminating zero); false when unknown.
extern bool (*codeLineText)(int line, char* text, size_t capacity);

// Set by the loader: the size of the code now in CodeArea, with the source line and column of
// the statement that ends it (0 when none). Tells a program that ran off its end.
extern uint32_t (*codeEndLookup)(int* line, int* column);
// Set by the loader: the program file as a fault report names it for editors; null when unknown.
extern const char* codeFileName;

// Set by the loader: called after an ended guest call has been reported. Puts the last good
// program back into CodeArea, says so on standard output and releases the hold when the program
// that stopped was not that one; true when it did.
extern bool (*rollBackAfterStop)();

// The last line of a stopped guest's report on standard error when nothing was rolled back:
// what happens next. zuno holds events until the next load; a run without a window sets its own.
extern const char* guestStopOutcome;
// What starts each line of the report on standard error: "zuno", or the tool that runs the guest.
extern const char* guestReportTool;
