// Running an example program headless, in this process: the real guest memory, assembler and
// event tables, with a blit that records what it would have shown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "file_text.h"
#include "machine/guest_map.h"

enum StepKind { StepTick, StepMouseMove, StepMouseDown, StepMouseUp, StepWheel, StepKeyDown,
                StepKeyUp };

// One platform event, delivered through its HostHooks slot. StepTick: a = milliseconds since
// the previous tick (the clock advances by a). StepMouseMove: a, b = column, row. Buttons:
// a = 0 left, 1 middle, 2 right. StepWheel: a = movement (120 per notch). Keys: a = key code.
struct ExampleStep {
  StepKind kind;
  int32_t a = 0;
  int32_t b = 0;
};

struct ExampleRun {
  const char* error = nullptr;  // assembler error name, or nullptr when it loaded
  uint64_t codeSize = 0;
  int blitCount = 0;
  int toggleCount = 0;
  bool stopped = false;  // the bridge ended a call (fault or hang) and holds events back
  uint8_t shown[ScreenSize] = {};  // Screen as the last blit saw it
};

// Once per process, before any run: InitGuestMemory and the event tables.
void PrepareHeadlessMachine();

// What ToggleFullscreen reports to the guest during a run (1: it worked).
extern int exampleToggleResult;

// Puts the machine back as start-up leaves it (fields, Screen, free area and CodeArea zero, the
// font expanded again) and assembles `text` into CodeArea as LoadProgram would, without
// delivering anything. The error name, or nullptr with the code size in `size`.
const char* LoadExample(const std::string& text, uint64_t* size);

// Starts from a machine as fresh as at start-up (fields, Screen, free area and CodeArea zero,
// the font expanded again), loads `text` as LoadProgram would, delivers EventLoad, then `steps`.
ExampleRun RunExample(const std::string& text, const std::vector<ExampleStep>& steps);
// The same in the machine as the last run left it, as a reload of the program file does: guest
// memory, the free area included, is kept.
ExampleRun ReloadExample(const std::string& text, const std::vector<ExampleStep>& steps);
