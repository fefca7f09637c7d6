// What the machine asks of the program around it, in one description: each program's main fills
// one MachineHooks and hands it over once, with SetMachineHooks, before guest code first runs.
// An entry left null does nothing (a host call returns 0 to guest code).
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/host_call_list.h"

struct MachineHooks {
  // The C++ function behind each host call of guest code (blit, toggleFullscreen), as
  // machine/host_call_list.h lists them; its result is guest code's EAX.
#define ZUNO_HOST_CALL_HOOK(Name, field, offset, function) int (*function)() = nullptr;
  ZUNO_HOST_CALLS(ZUNO_HOST_CALL_HOOK)
#undef ZUNO_HOST_CALL_HOOK

  // For the fault report: the source line (and column) of the statement that produced the byte
  // at `offset` of CodeArea, 0 when unknown; the size of the code in CodeArea with the line and
  // column of the statement that ends it (0 when none); the text of source line `line` (from 1)
  // of that program, cut to `capacity` - 1 bytes and zero-terminated, false when unknown.
  int (*codeLineLookup)(uint32_t offset, int* column) = nullptr;
  uint32_t (*codeEndLookup)(int* line, int* column) = nullptr;
  bool (*codeLineText)(int line, char* text, size_t capacity) = nullptr;

  // Called after an ended guest call has been reported. Puts the last good program back into
  // CodeArea, says so on standard output and releases the hold when the program that stopped
  // was not that one; true when it did.
  bool (*rollBackAfterStop)() = nullptr;

  // Presents the window's picture again with the notice as it is now: at the end of a main-loop
  // pass when the notice changed and no frame has shown it since.
  void (*noticeChanged)() = nullptr;

  // Called by the main loop after each of its waits: what a load left for when this thread has
  // let go of the processor once since (the reader of the load's log has had its turn).
  void (*afterWait)() = nullptr;

  // Once, when the main loop meets the quit message, just before the process ends (a recording
  // finishes its file there).
  void (*beforeProcessEnd)() = nullptr;

  // The last line of a stopped guest's report on standard error when nothing was rolled back:
  // what happens next.
  const char* stopOutcome = "zuno: events are held until the program loads again.";
  // What starts each line of the report on standard error: the tool that runs the guest.
  const char* reportTool = "zuno";
};

// Takes the program's hooks; they stay until the process ends.
void SetMachineHooks(const MachineHooks& hooks);

// The hooks in use, for the machine's own files.
extern const MachineHooks& machineHooks;
