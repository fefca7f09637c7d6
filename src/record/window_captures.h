// Pictures from the window: F8 saves a PNG of the picture as the last blit showed it, F9 starts
// a GIF of every frame blit presents and F9 again ends it; `zuno --record FILE` is F9 before the
// first load, into FILE. The files go into the user's pictures folder (or --captures DIR) as
// zuno-YYYYMMDD-HHMMSS.png or .gif; a short word in the window's band and a line on standard
// error say what happened. The keys still reach guest code as every key does.
#pragma once
#include <cstdint>
#include <string>

#include "machine/machine_hooks.h"

constexpr uint32_t PictureKey = 119;    // F8
constexpr uint32_t RecordingKey = 120;  // F9

// --captures DIR: the folder for the files of F8 and F9, made when it is missing.
void ChooseCaptureFolder(const char* folder);

// --record FILE: creates FILE now (replacing what is there), so that a bad path is said before
// any window opens; CaptureFromWindow records into it from the first frame. False, with why in `error`, when
// the file cannot be made.
bool RecordFromStart(const char* path, std::string* error);

// Puts the captures in front of the window's blit in `hooks` (each picture shown) and of the key
// hooks (F8, F9) and tick hook (the writer's reports, the band's word running out), and has
// them finished when the process ends (with QuitOnInterrupt, Ctrl+C in the terminal too). Call
// once, after the event tables are filled and before the hooks go to the machine.
void CaptureFromWindow(MachineHooks* hooks);

// From now on `observer` sees every frame the window shows, with the clock its GIF frame gets.
void ObserveShownFrames(void (*observer)(const uint8_t* screen, uint32_t clock));

// Ends a recording that runs and waits until every file is written, saying how each ended.
void FinishCaptures();
