// zuno-run --input of a recorded script: the run that zuno's window recorded, played back through
// the same load steps (rollbacks included), the same hooks and the same tick values, each frame
// checked against the recording's checksum and shown in the GIF at its recorded time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "record/recorded_script.h"

struct ReplayResult {
  uint64_t frames = 0;        // frames the replay showed
  uint64_t recorded = 0;      // frames the recording holds
  uint64_t differsAt = 0;     // the first frame (from 1) that differs or is missing; 0: none
  uint32_t differsAtTick = 0;  // the ticks delivered before it
  uint32_t endClock = 0;       // the recording's end, for the last GIF frame
  uint32_t ticks = 0;
};

// Plays `items` back, reading the texts of its loads from `folder` (its path with the separator
// after it, or empty: the current folder). False, after saying why on
// stderr, when a text cannot be read (nothing more is played).
bool ReplayRecording(const std::vector<RecordedItem>& items, const std::string& folder, const char* scriptName,
                     uint32_t tickLimit, ReplayResult* result);
