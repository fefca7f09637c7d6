/*
 * Turns the text of an input script into a list of events, stopping at the first bad line.
 * ForEachScriptLine cuts the text into numbered word lists, and ParseLine checks the tick, the
 * action and the arguments in that order to fill one event. The actions sit in a table built once
 * from the event list, which also supplies the names shown in error messages. The last tick is
 * carried from line to line, so the events come out in the tick order that RunHeadlessTicks relies
 * on.
 */
#include "record/input_script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "loader/program_text.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "platform/files.h"

std::vector<std::string> ScriptWords(const std::string& line) {
  std::vector<std::string> words;
  size_t end = line.find('#');
  // Without a '#', end is npos and substr keeps the whole line.
  std::string text = line.substr(0, end);
  size_t i = 0;
  // strchr also matches the terminating zero of its set, so a zero byte in the text separates
  // words as a blank does.
  while (i < text.size()) {
    while (i < text.size() && std::strchr(" \t\r", text[i])) i++;
    size_t start = i;
    while (i < text.size() && !std::strchr(" \t\r", text[i])) i++;
    // Trailing blanks leave start at the end of the text, which must not add an empty word.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool ScriptNumber(const std::string& word, long long low, long long high, long long* value) {
  // strtoll would skip leading blanks and accept a plus sign, so these are refused first. A minus
  // passes, as wheel amounts need it.
  if (word.empty() || std::strchr(" \t+", word[0])) return false;
  errno = 0;
  char* end = nullptr;
  // The base is chosen here rather than by strtoll, which would read "010" as octal 8; here it is
  // 10. A bare "0x" or a signed "-0x10" is read as decimal, stops at the x and is refused.
  bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  long long number = std::strtoll(word.c_str(), &end, hex ? 16 : 10);
  // errno catches a number too large for 64 bits, and *end catches leftover characters, as in
  // "12a". The output stays untouched on failure.
  if (errno || *end || number < low || number > high) return false;
  *value = number;
  return true;
}

bool ScriptButtonName(const std::string& word, int32_t* button) {
  static const char* const names[] = {"left", "middle", "right"};
  for (int i = 0; i < 3; i++)
    if (word == names[i] || word == std::to_string(i)) return *button = i, true;
  return false;
}

// What follows an action's word, as the event list names it.
enum ScriptArguments { ScriptNone, ScriptPosition, ScriptButton, ScriptAmount, ScriptKey };

struct Action {
  const char* name;
  int slot;
  ScriptArguments arguments;
};

// The events a script can give, in the list's order: those with a script word.
static std::vector<Action> ScriptActions() {
  std::vector<Action> actions;
// An event without a script word stringizes to "", whose first character is zero, so it gets no
// entry.
#define ZUNO_SCRIPT_ACTION(Name, code, value, hook, word, arguments) \
  if (*#word) actions.push_back({#word, Slot##Name, Script##arguments});
  ZUNO_EVENTS(ZUNO_SCRIPT_ACTION)
#undef ZUNO_SCRIPT_ACTION
  return actions;
}

// Never changed after it is built, so the pointers FindAction returns stay valid.
static const std::vector<Action> actions = ScriptActions();

static int WordCount(ScriptArguments arguments) {
  return arguments == ScriptPosition ? 2 : arguments == ScriptNone ? 0 : 1;
}

static std::string Usage(const Action& action) {
  // Indexed by ScriptArguments, so the shapes must keep the order of that enum.
  static const char* const shapes[] = {"", " X Y (X 0-127, Y 0-71)", " left|middle|right",
                                       " AMOUNT (signed, 120 per notch)", " CODE (a virtual-key code 0-255)"};
  return action.name + std::string(shapes[action.arguments]);
}

// "move, down, up, wheel, keydown, keyup"
static std::string ActionNames() {
  std::string names;
  for (const Action& action : actions) names += (names.empty() ? "" : ", ") + std::string(action.name);
  return names;
}

static const Action* FindAction(const std::string& name) {
  for (const Action& action : actions)
    if (name == action.name) return &action;
  return nullptr;
}

// Reads words[2] and words[3] unchecked: the caller must have compared the word count with
// WordCount first.
static bool ReadArguments(const Action& action, const std::vector<std::string>& words, InputEvent* event) {
  long long x = 0, y = 0;
  switch (action.arguments) {
    case ScriptPosition:
      if (!ScriptNumber(words[2], 0, screenWidth - 1, &x) || !ScriptNumber(words[3], 0, screenHeight - 1, &y))
        return false;
      event->a = int32_t(x), event->b = int32_t(y);
      return true;
    case ScriptButton: return ScriptButtonName(words[2], &event->a);
    case ScriptAmount:
      if (!ScriptNumber(words[2], -32768, 32767, &x)) return false;
      event->a = int32_t(x);
      return true;
    case ScriptKey:
      if (!ScriptNumber(words[2], 0, 255, &x)) return false;
      event->a = int32_t(x);
      return true;
    case ScriptNone: return true;
  }
  return false;
}

// One line with words; false with the reason in `error`.
static bool ParseLine(const std::vector<std::string>& words, uint32_t lastTick, InputEvent* event,
                      std::string* error) {
  long long tick = 0;
  if (!ScriptNumber(words[0], 0, 0xFFFFFFFFLL, &tick)) {
    // Words that only a recorded script's lines start with.
    bool recordedWord = std::string(" load tick blit end syskeydown syskeyup ").find(" " + words[0] + " ") != std::string::npos;
    *error = recordedWord ? "a recorded script's line (zuno --record-input) among 'TICK ACTION' lines: a script "
                            "is one kind or the other"
                          : "'" + words[0] + "' is not a tick number (a line is: TICK ACTION ARGUMENTS)";
    return false;
  }
  // An equal tick passes, so several events can share one tick and keep their line order.
  if (uint32_t(tick) < lastTick) {
    *error = "tick " + words[0] + " comes after tick " + std::to_string(lastTick) +
             " of an earlier line; ticks never go back";
    return false;
  }
  const Action* action = words.size() > 1 ? FindAction(words[1]) : nullptr;
  if (!action) {
    *error = words.size() > 1 ? "unknown action '" + words[1] + "'" : std::string("no action");
    *error += " (" + ActionNames() + ")";
    return false;
  }
  event->tick = uint32_t(tick);
  event->slot = action->slot;
  event->a = event->b = 0;
  // The count is tested first because ReadArguments indexes the words. "5 move 10 20" has 4 words,
  // 2 plus the 2 of a position; an extra word is refused as well.
  if (int(words.size()) != 2 + WordCount(action->arguments) || !ReadArguments(*action, words, event)) {
    *error = "expected " + Usage(*action);
    return false;
  }
  return true;
}

bool ParseInputScript(const std::string& text, std::vector<InputEvent>* events, int* errorLine,
                      std::string* error) {
  // After a failure the list still holds the events of the lines before the bad one.
  events->clear();
  uint32_t lastTick = 0;
  bool parsed = true;
  ForEachScriptLine(text, [&](int line, const std::vector<std::string>& words) {
    InputEvent event{};
    if (!ParseLine(words, lastTick, &event, error)) {
      *errorLine = line;
      // Returning false ends the walk, so the error kept is that of the first bad line.
      return parsed = false;
    }
    event.line = line;
    lastTick = event.tick;
    events->push_back(event);
    return true;
  });
  return parsed;
}

void ForEachScriptLine(const std::string& text, const std::function<bool(int, const std::vector<std::string>&)>& each) {
  size_t start = TextAfterByteOrderMark(text.c_str()) - text.c_str();
  // Blank and comment lines are counted too, so the numbers match an editor's. A last line without
  // a newline sets end to the size and start to one past it, which ends the loop.
  for (int line = 1; start <= text.size(); line++) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> words = ScriptWords(text.substr(start, end - start));
    start = end + 1;
    if (!words.empty() && !each(line, words)) return;
  }
}

bool ReadInputScriptFile(const char* path, std::string* text, std::string* error) {
  text->clear();
  std::FILE* file = OpenFile(path, "rb");
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  // One byte past the limit tells a script that is too long from one that just fits.
  char chunk[65536];
  size_t got = 0;
  errno = 0;
  // Stops soon after the limit is passed, so an endless stream cannot fill memory; the text
  // overshoots by less than one chunk.
  while (text->size() <= InputScriptLimit && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    text->append(chunk, got);
  bool failed = std::ferror(file);
  // Saved before fclose, which may change errno; EIO stands in when the read left none.
  int code = errno ? errno : EIO;
  std::fclose(file);
  if (failed) {
    *error = std::strerror(code);
    return false;
  }
  if (text->size() > InputScriptLimit) {
    *error = "it holds more than " + std::to_string(InputScriptLimit) +
             " bytes, the most an input script may hold";
    return false;
  }
  return true;
}
