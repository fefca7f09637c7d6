// zuno-run's machine: the real guest memory, event tables and guard, with no window. blit keeps
// the picture (and adds it to the GIF when one is open); ticks come from a simulated clock that
// starts at 0 and advances 30 ms per tick, so every run of a program shows the same pictures.
#pragma once
#include <cstdint>
#include <vector>

#include "assembler/assemble.h"
#include "machine/guest_map.h"
#include "machine/machine_hooks.h"
#include "record/input_script.h"

// Once, before anything else: InitGuestMemory and the event tables.
void PrepareHeadlessRun();

// The headless hooks: blit keeps the picture, and the fault report knows the program's lines.
void AddHeadlessHooks(MachineHooks* hooks);

// Assembles `text` into CodeArea as a load does. The error name, or nullptr with the code size in
// `size`; `diagnostic` says where it failed.
const char* AssembleHeadlessProgram(const char* text, uint64_t* size, AssemblyDiagnostic* diagnostic);

// Delivers EventLoad to the assembled code, at clock 0.
void StartHeadlessProgram(uint64_t size);

// Delivers ticks 1 to `ticks`, each after the events of its tick (those of tick 0 first of all).
// Stops early when guest code was stopped (the report is out already). `progress` is called
// after every tick with the number done. True when guest code ran to the end.
bool RunHeadlessTicks(uint32_t ticks, const std::vector<InputEvent>& events,
                      void (*progress)(uint32_t done));

// The simulated clock: 0 at the load, 30 k at tick k.
extern uint32_t headlessClock;
// Screen as the last blit saw it (all zero before the first, as the window is black), and the
// number of blits so far.
extern uint8_t shownPicture[ScreenSize];
extern uint64_t blitCount;
// Called at every blit, after shownPicture and blitCount, before the GIF gets the frame (a replay
// checks the frame and gives it its recorded time in headlessClock). Null: nothing.
extern void (*headlessBlitSeen)();
