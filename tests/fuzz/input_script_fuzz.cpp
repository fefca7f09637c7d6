// zuno-run's input scripts under libFuzzer: a hand-written script either gives events that each
// lie in their documented range, in the order of their lines and ticks, each the event its line
// gives alone; or it is refused at a line that has words, after lines that all parse. A recorded
// script is refused at a line inside the text, or gives its items in line order.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "record/input_script.h"
#include "record/recorded_script.h"

namespace {

void CheckRange(const InputEvent& event) {
  switch (event.slot) {
    case SlotMouseMove:
      FUZZ_CHECK(event.a >= 0 && event.a < screenWidth && event.b >= 0 && event.b < screenHeight);
      return;
    case SlotMouseDown:
    case SlotMouseUp: FUZZ_CHECK(event.a >= 0 && event.a <= 2); break;
    case SlotMouseWheel: FUZZ_CHECK(event.a >= -32768 && event.a <= 32767); break;
    case SlotKeyDown:
    case SlotKeyUp: FUZZ_CHECK(event.a >= 0 && event.a <= 255); break;
    default: FUZZ_CHECK(!"an event a script cannot give");
  }
  FUZZ_CHECK(event.b == 0);
}

// Line `line` (from 1) as ParseInputScript splits the text: at '\n', after a byte-order mark.
std::string ScriptLine(const std::string& text, int line) {
  size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (int n = 1; n < line; n++) start = text.find('\n', start) + 1;
  size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int LineCount(const std::string& text) {
  int count = 1;
  for (char c : text) count += c == '\n';
  return count;
}

void CheckHandWritten(const std::string& text) {
  std::vector<InputEvent> events;
  int errorLine = 0;
  std::string error;
  if (!ParseInputScript(text, &events, &errorLine, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(errorLine >= 1 && errorLine <= LineCount(text));
    FUZZ_CHECK(!ScriptWords(ScriptLine(text, errorLine)).empty());
    // Everything before the refused line is a good script.
    size_t end = 0;
    for (int n = 1; n < errorLine; n++) end = text.find('\n', end) + 1;
    std::vector<InputEvent> before;
    FUZZ_CHECK(ParseInputScript(text.substr(0, end), &before, &errorLine, &error));
    return;
  }
  uint32_t lastTick = 0;
  int lastLine = 0;
  for (const InputEvent& event : events) {
    CheckRange(event);
    FUZZ_CHECK(event.tick >= lastTick && event.line > lastLine && event.line <= LineCount(text));
    lastTick = event.tick;
    lastLine = event.line;
    std::vector<InputEvent> alone;
    FUZZ_CHECK(ParseInputScript(ScriptLine(text, event.line), &alone, &errorLine, &error));
    FUZZ_CHECK(alone.size() == 1);
    FUZZ_CHECK(alone[0].tick == event.tick && alone[0].slot == event.slot && alone[0].a == event.a &&
               alone[0].b == event.b);
  }
}

void CheckRecorded(const std::string& text) {
  std::vector<RecordedItem> items;
  int errorLine = 0;
  std::string error;
  if (!ParseRecordedScript(text, &items, &errorLine, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(errorLine >= 1 && errorLine <= LineCount(text));
    return;
  }
  int lastLine = 0;
  for (const RecordedItem& item : items) {
    FUZZ_CHECK(item.line > lastLine && item.line <= LineCount(text));
    lastLine = item.line;
    if (item.kind == RecordedLoad) FUZZ_CHECK(!item.file.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;  // the parser is linear; longer scripts only slow the search
  std::string text(reinterpret_cast<const char*>(data), size);
  if (IsRecordedScript(text)) CheckRecorded(text);
  else CheckHandWritten(text);
  return 0;
}
