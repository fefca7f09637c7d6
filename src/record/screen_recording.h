// zuno --record: every frame that blit presents in the window, appended to an animated GIF with
// the real time between frames, written as it goes and finished when ZUNO ends.
#pragma once
#include <string>

#include "machine/machine_hooks.h"

constexpr int RecordingScale = 4;

// Opens the GIF, before any window exists so that a bad path is said at once. False, with the
// reason in `error`, when the file cannot be made.
bool OpenScreenRecording(const char* path, std::string* error);

// When a recording is open: puts it in front of the window's blit in `hooks`, and has it finished
// when the process ends.
void RecordBlits(MachineHooks* hooks);

// Writes the last frame, shown until now, and closes the file; a failure goes to stderr.
// Does nothing when no recording runs.
void FinishScreenRecording();
