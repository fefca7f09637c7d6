/*
 * Runs a guest program inside this process and collects what it shows. PrepareHeadlessMachine has
 * to come first, because it installs the hooks that the runs depend on. A run assembles the text,
 * calls the load thunk and feeds each step through HostHooks, while the blit and toggle hooks
 * write into the result through currentRun, which is set only for the length of RunLoaded. Guest
 * memory and clockNow outlive a run, and only RunExample and LoadExample clear them first.
 */
#include "example_run.h"

#include <cstring>

#include "assembler/assemble.h"
#include "machine/events.h"
#include "machine/font.h"
#include "machine/guest_bridge.h"
#include "machine/guest_memory.h"
#include "machine/machine_hooks.h"

int exampleToggleResult = 1;
static ExampleRun* currentRun = nullptr;
static uint32_t clockNow = 0;

static int RecordBlit() {
  currentRun->blitCount++;
  std::memcpy(currentRun->shown, GuestBytes(Screen), ScreenSize);
  return 0;
}

static int RecordToggle() {
  currentRun->toggleCount++;
  return exampleToggleResult;
}

void PrepareHeadlessMachine() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  MachineHooks hooks;
  hooks.blit = RecordBlit;
  hooks.toggleFullscreen = RecordToggle;
  SetMachineHooks(hooks);
}

// What start-up leaves: only the font and the two host addresses are not zero.
static void ResetGuestMemory() {
  // Ends before blitAddress so that the host address stored there survives for the guest to call.
  std::memset(GuestBytes(guestMemoryBase), 0, blitAddress - guestMemoryBase);
  std::memset(GuestBytes(Screen), 0, ScreenSize);
  std::memset(GuestBytes(FreeArea), 0, CodeArea - FreeArea);
  std::memset(GuestBytes(CodeArea), 0, CodeAreaSize + SourceAreaSize);
  ExpandFont();
  clockNow = 0;
}

static void Deliver(const ExampleStep& step) {
  switch (step.kind) {
    case StepTick:
      // Advanced before the call, so the hook gets the time after the step: 5000000, then a delta
      // of 33 gives 5000033.
      clockNow += uint32_t(step.a);
      HostHooks[SlotTick](uint32_t(step.a), clockNow);
      break;
    case StepMouseMove: HostHooks[SlotMouseMove](step.a, step.b); break;
    case StepMouseDown: HostHooks[SlotMouseDown](step.a, 0); break;
    case StepMouseUp: HostHooks[SlotMouseUp](step.a, 0); break;
    case StepWheel: HostHooks[SlotMouseWheel](uint32_t(step.a), 0); break;
    case StepKeyDown: HostHooks[SlotKeyDown](step.a, 0); break;
    case StepKeyUp: HostHooks[SlotKeyUp](step.a, 0); break;
  }
}

// Puts `text` into SourceArea and assembles it into CodeArea, leaving the rest as it is.
static const char* AssembleExample(const std::string& text, uint64_t* size) {
  // Longer text is cut so that the closing zero still fits in the area.
  size_t length = text.size() < SourceAreaSize - 1 ? text.size() : SourceAreaSize - 1;
  std::memcpy(GuestBytes(SourceArea), text.data(), length);
  GuestBytes(SourceArea)[length] = 0;
  *size = CodeAreaSize;
  return AssembleSource(reinterpret_cast<const char*>(GuestBytes(SourceArea)), *size);
}

const char* LoadExample(const std::string& text, uint64_t* size) {
  ResetGuestMemory();
  return AssembleExample(text, size);
}

static ExampleRun RunLoaded(const std::string& text, const std::vector<ExampleStep>& steps) {
  ExampleRun run;
  currentRun = &run;
  run.error = AssembleExample(text, &run.codeSize);
  if (!run.error) {
    // A hold left by an earlier run would otherwise show up in this run's stopped flag.
    ReleaseGuestHold();
    GuestEventThunks[SlotLoad](0, 0);
    for (const ExampleStep& step : steps) Deliver(step);
    run.stopped = guestControl.hold != 0;
  }
  currentRun = nullptr;
  return run;
}

ExampleRun RunExample(const std::string& text, const std::vector<ExampleStep>& steps) {
  ResetGuestMemory();
  return RunLoaded(text, steps);
}

ExampleRun ReloadExample(const std::string& text, const std::vector<ExampleStep>& steps) {
  return RunLoaded(text, steps);
}
