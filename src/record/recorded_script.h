// The script that zuno --record-input writes and zuno-run --input plays back: what the window
// delivered to guest code, one line each, in the order it came, with each load's text in a file
// beside the script. A person can read it, and edit it.
//
//   # a comment runs to the end of the line (faults and rollbacks are noted so)
//   load FILE           the text in FILE (beside the script) loads, as a save would load it
//   tick COUNT DELTA    a tick: tickCount = COUNT, EDX = DELTA (milliseconds, 32 bits each)
//   move X Y            HostHooks' events with their values, as the window gave them:
//   down B, up B        B 0-2; movement of the wheel; virtual-key codes 0-255
//   wheel N
//   keydown K, keyup K, syskeydown K, syskeyup K
//   blit CLOCK SUM      guest code showed a frame at CLOCK (ms) whose Screen has checksum SUM
//   end CLOCK           the recording ended
//
// Its lines start with a word; those of a hand-written script (input_script.h) with a tick number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum RecordedKind { RecordedLoad, RecordedEvent, RecordedBlit, RecordedEnd };

struct RecordedItem {
  RecordedKind kind;
  int slot;        // events: the HostHooks slot
  uint32_t a, b;   // events: the hook's two values; blits and the end: a = the clock
  uint64_t sum;    // blits: the checksum of Screen
  std::string file;  // loads: the text's file as the script names it
  int line;
};

// Whether `text` is such a script: its first line with words starts with a word, not a number.
bool IsRecordedScript(const std::string& text);

// False at the first bad line, with its number in `errorLine` and what is wrong in `error`;
// a line of a hand-written script among these is one.
bool ParseRecordedScript(const std::string& text, std::vector<RecordedItem>* items, int* errorLine,
                         std::string* error);

// The line of an event: "tick 1200 30\n", "keydown 65\n".
std::string RecordedEventLine(int slot, uint32_t a, uint32_t b);

// FNV-1a of the 9216 bytes of a Screen, as the blit lines give it.
uint64_t ScreenChecksum(const uint8_t* screen);
