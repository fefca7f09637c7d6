// zuno --record-input FILE: every event the window delivers to guest code, every load with its
// text, and a checksum of every frame shown, written into FILE as the run goes (recorded_script.h
// gives the lines), so that zuno-run --input FILE plays the run back to the same frames. Each
// load's text goes into a file beside it, FILE's name without its extension and .N.s after it.
#pragma once
#include <string>

#include "machine/machine_hooks.h"

// Creates FILE now, before any window opens, so that a bad path is said at once. False, with why
// in `error`, when it cannot be made.
bool OpenInputRecording(const char* path, std::string* error);

// Puts the recording in front of the tick, mouse and key hooks, the loads and the frames shown
// (after CaptureFromWindow, before the hooks go to the machine), and has `hooks` end the script
// when the process ends. Does nothing when no recording was opened.
void RecordInputFromWindow(MachineHooks* hooks);
