/*
 * Runs a guest program with no window, supplying the picture store and the clock itself. The
 * caller prepares memory and tables, assembles a text, starts it and then runs the ticks, while
 * the guest's blits come back through the hook into shownPicture and an open GIF. guestStopCount
 * is the stop signal: once it is nonzero, RunHeadlessTicks delivers nothing more.
 */
#include "record/headless_run.h"

#include <cstring>

#include "assembler/assemble.h"
#include "loader/load_program.h"
#include "machine/events.h"
#include "machine/guest_guard.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "record/picture_files.h"

uint32_t headlessClock;
uint8_t shownPicture[ScreenSize];
uint64_t blitCount;
void (*headlessBlitSeen)();

// The window's remembered pointer pixel: a move to the same pixel delivers nothing.
static int32_t lastMouseX, lastMouseY;

static int HeadlessBlit() {
  std::memcpy(shownPicture, GuestBytes(Screen), ScreenSize);
  blitCount++;
  if (headlessBlitSeen) headlessBlitSeen();
  if (GifOpen()) AddGifFrame(shownPicture, headlessClock);
  return 0;  // a present that succeeded
}

void PrepareHeadlessRun() {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
}

void AddHeadlessHooks(MachineHooks* hooks) {
  hooks->blit = HeadlessBlit;
  hooks->codeLineLookup = CodeLineAt;
  hooks->codeLineText = CodeLineText;
  hooks->codeEndLookup = CodeEndAt;
}

const char* AssembleHeadlessProgram(const char* text, uint64_t* size, AssemblyDiagnostic* diagnostic) {
  *size = CodeAreaSize;
  const char* error = AssembleSource(text, *size);
  *diagnostic = lastAssemblyDiagnostic;
  return error;
}

void StartHeadlessProgram(uint64_t size) {
  // With size 0 the hold stays in place, but the load event below is still delivered.
  if (size > 0) ReleaseGuestHold();
  GuestEventThunks[SlotLoad](0, 0);
}

static void Deliver(const InputEvent& event) {
  if (event.slot == SlotMouseMove) {
    // Both remembered values start at 0, so a first move to (0, 0) is dropped too.
    if (event.a == lastMouseX && event.b == lastMouseY) return;
    lastMouseX = event.a, lastMouseY = event.b;
  }
  HostHooks[event.slot](uint32_t(event.a), uint32_t(event.b));
}

bool RunHeadlessTicks(uint32_t ticks, const std::vector<InputEvent>& events,
                      void (*progress)(uint32_t done)) {
  if (guestStopCount) return false;  // stopped during EventLoad
  size_t next = 0;
  for (uint32_t tick = 0; tick <= ticks; tick++) {
    // Needs events sorted by tick: next only moves forward, so an event with an earlier tick would
    // block those after it. Events past the last tick are not delivered.
    for (; next < events.size() && events[next].tick == tick; next++) {
      Deliver(events[next]);
      if (guestStopCount) return false;
    }
    if (tick == 0) continue;  // tick 0 is the load's
    // Set before the tick hook runs, so a blit during tick 3 is stamped 90.
    headlessClock = tick * TickInterval;
    HostHooks[SlotTick](TickInterval, headlessClock);
    if (guestStopCount) return false;
    if (progress) progress(tick);
  }
  return guestStopCount == 0;
}
