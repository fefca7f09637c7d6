// zuno-run's input script: the events a user would give, each at a tick of the run.
//
//   # a comment runs to the end of the line
//   TICK move X Y       the pointer to Screen pixel (X, Y): X 0-127, Y 0-71
//   TICK down BUTTON    BUTTON: left, middle, right (or 0, 1, 2)
//   TICK up BUTTON
//   TICK wheel AMOUNT   signed; 120 per notch, positive away from the user
//   TICK keydown CODE   CODE: a virtual-key code 0-255
//   TICK keyup CODE
//
// A byte-order mark at the very start is skipped. TICK 0 is right after the load; TICK k (1 or more) comes just before the k-th tick, as the
// window's input comes before the tick of its pass. Lines keep their order; ticks never go back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct InputEvent {
  uint32_t tick;
  int slot;   // the HostHooks slot: SlotMouseMove, SlotMouseDown, SlotMouseUp, SlotMouseWheel,
              // SlotKeyDown or SlotKeyUp
  int32_t a;  // column, button, movement or key code
  int32_t b;  // row (moves only)
  int line;
};

// The words of one line, with the comment cut off.
std::vector<std::string> ScriptWords(const std::string& line);
// The lines of a script after a byte-order mark that hold words, with their numbers (from 1);
// `each` returns false to stop.
void ForEachScriptLine(const std::string& text, const std::function<bool(int, const std::vector<std::string>&)>& each);
// A whole decimal number (with "0x", hexadecimal) within [low, high]. 64 bits on every host
// (a Windows long has 32).
bool ScriptNumber(const std::string& word, long long low, long long high, long long* value);
// left, middle, right or 0, 1, 2.
bool ScriptButtonName(const std::string& word, int32_t* button);

// False at the first bad line, with its number in `errorLine` and what is wrong in `error`.
bool ParseInputScript(const std::string& text, std::vector<InputEvent>* events, int* errorLine,
                      std::string* error);

// The most a script file may hold: far more than any hand-written or recorded script, and a
// bound for a path that never ends (a device, a pipe that keeps writing).
constexpr size_t InputScriptLimit = 1 << 20;

// Reads the script file at `path` (a pipe too) into `text`. False, with the reason in `error`,
// when it cannot be read or holds more than InputScriptLimit bytes.
bool ReadInputScriptFile(const char* path, std::string* text, std::string* error);
