// The input script's parser, case by case from script_cases.txt.
#include <gtest/gtest.h>

#include <string>

#include "case_lines.h"
#include "machine/events.h"
#include "record/input_script.h"

// A slot outside these six becomes "?", so an unexpected event shows up as a mismatch in the
// compared text.
static std::string ActionName(int slot) {
  switch (slot) {
    case SlotMouseMove: return "move";
    case SlotMouseDown: return "down";
    case SlotMouseUp: return "up";
    case SlotMouseWheel: return "wheel";
    case SlotKeyDown: return "keydown";
    case SlotKeyUp: return "keyup";
  }
  return "?";
}

// What a script gives, in the notation of the case file.
static std::string Outcome(const std::string& script) {
  std::vector<InputEvent> events;
  int line = 0;
  std::string error;
  // A true return means the script was refused, and line and error then say where and why.
  if (!ParseInputScript(script, &events, &line, &error))
    return "error " + std::to_string(line) + ": " + error;
  std::string text;
  // An event at tick 3 with slot SlotMouseWheel, a 120 and b 0 reads "3:wheel:120:0"; a script
  // without events gives an empty text.
  for (const InputEvent& e : events)
    text += (text.empty() ? "" : " ") + std::to_string(e.tick) + ":" + ActionName(e.slot) + ":" +
            std::to_string(e.a) + ":" + std::to_string(e.b);
  return text;
}

static std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so that text is not searched again; an empty
  // `from` would never end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(InputScriptTest, CasesFromTheTable) {
  int count = 0;
  for (const CaseLine& row : ReadCaseLines(SCRIPT_CASES_FILE)) {
    const std::string& line = row.text;
    int number = row.number;
    size_t arrow = line.find("=>");
    ASSERT_NE(arrow, std::string::npos) << "case file line " << number;
    // "x ; y => z" gives the script "x\ny": the space before the arrow is cut, and an arrow at
    // column 0 means an empty script.
    std::string script = Replace(line.substr(0, arrow == 0 ? 0 : arrow - 1), " ; ", "\n");
    std::string expected = line.substr(std::min(line.size(), arrow + 3));
    std::string got = Outcome(script);
    // An expected error need only be the start of the message.
    if (expected.rfind("error ", 0) == 0) EXPECT_EQ(got.substr(0, expected.size()), expected) << "line " << number << ": " << got;
    else EXPECT_EQ(got, expected) << "case file line " << number;
    count++;
  }
  EXPECT_GT(count, 0);
}
