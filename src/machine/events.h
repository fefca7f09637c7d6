// Event delivery into guest code: codes, the two tables, and the bridge's controls.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t EventLoad = 0;
constexpr uint32_t EventTick = 1;
constexpr uint32_t EventMouseMove = 2;
constexpr uint32_t EventMouseWheel = 3;
constexpr uint32_t EventMouseDown = 4;
constexpr uint32_t EventMouseUp = 5;
constexpr uint32_t EventKeyDown = 6;
constexpr uint32_t EventKeyUp = 7;

// Slots of both tables (slot order differs from code order).
constexpr int SlotLoad = 0, SlotTick = 1, SlotMouseMove = 2, SlotMouseDown = 3, SlotMouseUp = 4,
              SlotMouseWheel = 5, SlotKeyDown = 6, SlotKeyUp = 7, SlotSysKeyDown = 8,
              SlotSysKeyUp = 9, SlotChar = 10, SlotSysChar = 11;
constexpr int EventSlotCount = 12;

using EventEntry = void (*)(uint32_t a, uint32_t b);
extern EventEntry HostHooks[EventSlotCount];
extern EventEntry GuestEventThunks[EventSlotCount];

void FillHostHooks();
void FillGuestEventThunks();
void IgnoreEvent(uint32_t a, uint32_t b);

// Events are held back while CodeArea holds no runnable code (at start, and after a guest fault).
// A load that placed code calls this before it delivers EventLoad.
void ReleaseGuestHold();

// The host functions that the blit and ToggleFullscreen thunks call; the display sets them.
// Until then they do nothing and return 0.
extern int (*blitFunction)();
extern int (*toggleFullscreenFunction)();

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
