/*
 * Turns host events into text lines and reads such lines back into items, with one table deciding
 * both directions. RecordedEventLine finds an event's row by slot and prints its values;
 * ParseRecordedScript splits the text, and ReadItem handles load, blit and end itself and passes
 * other words to ReadEvent through the same table. A change to how a shape is printed therefore
 * needs the matching change in how it is read.
 */
#include "record/recorded_script.h"

#include <cinttypes>
#include <cstdio>

#include "machine/events.h"
#include "machine/guest_map.h"
#include "record/input_script.h"

// What follows a recorded event's word: the hand-written script's shapes, and the tick's two.
enum RecordedArguments { RecordedNone, RecordedPosition, RecordedButton, RecordedAmount, RecordedKey, RecordedTick };

// One row of the table: the word that starts the line, the hook slot it stands for, and the shape
// that picks a case in both RecordedEventLine and ReadEvent.
struct RecordedAction {
  const char* word;
  int slot;
  RecordedArguments arguments;
};

// The hand-written script's words, and those only a recording has: ticks and system keys.
static std::vector<RecordedAction> RecordedActions() {
  std::vector<RecordedAction> actions = {{"tick", SlotTick, RecordedTick},
                                         {"syskeydown", SlotSysKeyDown, RecordedKey},
                                         {"syskeyup", SlotSysKeyUp, RecordedKey}};
// An event whose word is empty in ZUNO_EVENTS gets no row, so it can be neither written nor read.
#define ZUNO_RECORDED_ACTION(Name, code, value, hook, word, arguments) \
  if (*#word) actions.push_back({#word, Slot##Name, Recorded##arguments});
  ZUNO_EVENTS(ZUNO_RECORDED_ACTION)
#undef ZUNO_RECORDED_ACTION
  return actions;
}

static const std::vector<RecordedAction> recordedActions = RecordedActions();

static const RecordedAction* ActionOfSlot(int slot) {
  for (const RecordedAction& action : recordedActions)
    if (action.slot == slot) return &action;
  return nullptr;
}

static const RecordedAction* ActionOfWord(const std::string& word) {
  for (const RecordedAction& action : recordedActions)
    if (word == action.word) return &action;
  return nullptr;
}

std::string RecordedEventLine(int slot, uint32_t a, uint32_t b) {
  static const char* const buttons[] = {"left", "middle", "right"};
  const RecordedAction* action = ActionOfSlot(slot);
  // A slot without a row gives an empty string, while every real line ends in a newline.
  if (!action) return "";
  char line[64];
  switch (action->arguments) {
    // The values swap places: the count is b and the delta is a, so a = 30, b = 1200 prints "tick
    // 1200 30". ReadEvent swaps them back.
    case RecordedTick: std::snprintf(line, sizeof line, "tick %u %u\n", b, a); break;
    case RecordedPosition: std::snprintf(line, sizeof line, "move %u %u\n", a, b); break;
    case RecordedButton:
      // The test keeps the index inside buttons; larger values are printed as plain numbers.
      if (a < 3) std::snprintf(line, sizeof line, "%s %s\n", action->word, buttons[a]);
      else std::snprintf(line, sizeof line, "%s %u\n", action->word, a);
      break;
    case RecordedAmount: std::snprintf(line, sizeof line, "%s %d\n", action->word, int32_t(a)); break;
    default: std::snprintf(line, sizeof line, "%s %u\n", action->word, a); break;
  }
  return line;
}

uint64_t ScreenChecksum(const uint8_t* screen) {
  uint64_t sum = 14695981039346656037ull;
  // The xor comes before the multiplication, as FNV-1a requires, and the product wraps modulo
  // 2^64. Changing either would make sums in existing scripts stop matching.
  for (size_t i = 0; i < ScreenSize; i++) sum = (sum ^ screen[i]) * 1099511628211ull;
  return sum;
}

static bool StartsWithNumber(const std::vector<std::string>& words) {
  return !words.empty() && words[0][0] >= '0' && words[0][0] <= '9';
}

bool IsRecordedScript(const std::string& text) {
  bool recorded = false;
  ForEachScriptLine(text, [&](int, const std::vector<std::string>& words) {
    // The first line settles it, so the callback stops there; text without such a line stays
    // false.
    recorded = !StartsWithNumber(words);
    return false;
  });
  return recorded;
}

// May leave the item partly filled when it returns false; ParseRecordedScript then drops it.
static bool ReadEvent(const RecordedAction& action, const std::vector<std::string>& words, RecordedItem* item) {
  long long x = 0, y = 0;
  int32_t button = 0;
  // The count includes the word itself: tick and move carry two values, the others one.
  size_t wanted = action.arguments == RecordedTick || action.arguments == RecordedPosition ? 3 : 2;
  if (words.size() != wanted) return false;
  item->kind = RecordedEvent;
  item->slot = action.slot;
  switch (action.arguments) {
    case RecordedTick:
      if (!ScriptNumber(words[1], 0, 0xFFFFFFFFLL, &y) || !ScriptNumber(words[2], 0, 0xFFFFFFFFLL, &x)) return false;
      break;
    case RecordedPosition:
      if (!ScriptNumber(words[1], 0, screenWidth - 1, &x) || !ScriptNumber(words[2], 0, screenHeight - 1, &y))
        return false;
      break;
    case RecordedButton:
      if (!ScriptButtonName(words[1], &button)) return false;
      x = button;
      break;
    case RecordedAmount:
      if (!ScriptNumber(words[1], -32768, 32767, &x)) return false;
      break;
    default:
      if (!ScriptNumber(words[1], 0, 255, &x)) return false;
      break;
  }
  // A negative amount survives as its 32-bit pattern: -120 is stored as 4294967176, and the
  // int32_t cast in RecordedEventLine prints -120 again.
  item->a = uint32_t(x), item->b = uint32_t(y);
  return true;
}

static bool ReadItem(const std::vector<std::string>& words, RecordedItem* item, std::string* error) {
  long long clock = 0;
  const std::string& word = words[0];
  if (word == "load") {
    item->kind = RecordedLoad;
    if (words.size() == 2) return item->file = words[1], true;
    *error = "expected load FILE (a file name without spaces, beside the script)";
  } else if (word == "blit") {
    item->kind = RecordedBlit;
    char* end = nullptr;
    // Sixteen hexadecimal digits are exactly 64 bits, so the length check keeps strtoull from
    // overflowing.
    if (words.size() == 3 && ScriptNumber(words[1], 0, 0xFFFFFFFFLL, &clock) && words[2].size() == 16) {
      item->a = uint32_t(clock);
      item->sum = std::strtoull(words[2].c_str(), &end, 16);
      if (*end == 0) return true;
    }
    *error = "expected blit CLOCK SUM (milliseconds, 16 hexadecimal digits)";
  } else if (word == "end") {
    item->kind = RecordedEnd;
    if (words.size() == 2 && ScriptNumber(words[1], 0, 0xFFFFFFFFLL, &clock)) return item->a = uint32_t(clock), true;
    *error = "expected end CLOCK";
  } else if (const RecordedAction* action = ActionOfWord(word)) {
    if (ReadEvent(*action, words, item)) return true;
    *error = "bad values for '" + word + "': see the lines that zuno --record-input writes";
  } else {
    *error = "unknown line '" + word + "' (load, tick, move, down, up, wheel, keydown, keyup, syskeydown, syskeyup, blit, end)";
  }
  return false;
}

bool ParseRecordedScript(const std::string& text, std::vector<RecordedItem>* items, int* errorLine,
                         std::string* error) {
  items->clear();
  bool good = true;
  ForEachScriptLine(text, [&](int line, const std::vector<std::string>& words) {
    // Zeroed for each line, so fields that its kind doesn't use are 0 or empty.
    RecordedItem item{};
    item.line = line;
    if (StartsWithNumber(words)) {
      *error = "a hand-written script's 'TICK ACTION' line in a recorded script: a script is one kind "
               "or the other (zuno --record-input writes lines that start with a word)";
      good = false;
    } else {
      good = ReadItem(words, &item, error);
    }
    if (!good) *errorLine = line;
    else items->push_back(item);
    // False ends the walk at the first bad line; items then holds the lines before it.
    return good;
  });
  return good;
}
