// The recorded script's lines, from a table in a file, and the lines the recording writes.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/events.h"
#include "record/recorded_script.h"

static std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

static std::string Outcome(const std::string& script) {
  std::vector<RecordedItem> items;
  int line = 0;
  std::string error, text;
  if (!ParseRecordedScript(script, &items, &line, &error)) return "error " + std::to_string(line) + ": " + error;
  for (const RecordedItem& item : items) {
    text += text.empty() ? "" : " ";
    // Room for the 16 hex digits of a 64-bit value and the terminator.
    char sum[32];
    std::snprintf(sum, sizeof sum, "%llx", (unsigned long long)item.sum);
    switch (item.kind) {
      case RecordedLoad: text += "load:" + item.file; break;
      case RecordedEvent: text += std::to_string(item.slot) + ":" + std::to_string(item.a) + ":" + std::to_string(item.b); break;
      case RecordedBlit: text += "blit:" + std::to_string(item.a) + ":" + sum; break;
      case RecordedEnd: text += "end:" + std::to_string(item.a); break;
    }
  }
  return text;
}

TEST(RecordedScript, CasesFromTheTable) {
  // Without this check a missing table would give a loop of no cases, and the test would pass.
  std::ifstream cases(RECORDED_CASES_FILE);
  ASSERT_TRUE(cases) << RECORDED_CASES_FILE;
  std::string line;
  // Skipped lines count too, so a failure names the line an editor shows.
  for (int number = 1; std::getline(cases, line); number++) {
    if (line.empty() || line[0] == '#') continue;
    size_t arrow = line.find("=>");
    ASSERT_NE(arrow, std::string::npos) << "case file line " << number;
    // The cut drops the space before "=>", and the test for 0 keeps arrow - 1 from wrapping round.
    // "a ; b => x" has its arrow at 6, so "a ; b" is kept and becomes two lines.
    std::string script = Replace(line.substr(0, arrow == 0 ? 0 : arrow - 1), " ; ", "\n");
    // Skips "=> ". A line that ends right at "=>" would put the start past its end, where substr
    // throws; the min makes the expected text empty instead.
    std::string expected = line.substr(std::min(line.size(), arrow + 3)), got = Outcome(script);
    // An expected error is compared as a prefix, so the table may stop at "error 2:" and leave the
    // wording open. Other outcomes must match whole.
    if (expected.rfind("error ", 0) == 0) EXPECT_EQ(got.substr(0, expected.size()), expected) << "line " << number;
    else EXPECT_EQ(got, expected) << "case file line " << number;
  }
}

// Every line the recording writes for an event reads back as the same event, and the two kinds
// of script tell themselves apart by their first line.
TEST(RecordedScript, WrittenLinesReadBackAndTheKindsAreTold) {
  struct Event {
    int slot;
    uint32_t a, b;
  };
  // 4000000000 does not fit a signed 32-bit number and uint32_t(-240) is 4294967056, so both fail
  // if either direction goes through a narrower or clamped type.
  const Event events[] = {{SlotTick, 31, 4000000000u}, {SlotMouseMove, 5, 70},  {SlotMouseDown, 1, 0},
                          {SlotMouseUp, 2, 0},         {SlotMouseWheel, uint32_t(-240), 0}, {SlotKeyDown, 120, 0},
                          {SlotKeyUp, 119, 0},         {SlotSysKeyDown, 13, 0}, {SlotSysKeyUp, 18, 0}};
  std::string script;
  // Nothing is put between the lines, so each must bring its own newline.
  for (const Event& e : events) script += RecordedEventLine(e.slot, e.a, e.b);
  std::vector<RecordedItem> items;
  int line = 0;
  std::string error;
  ASSERT_TRUE(ParseRecordedScript(script, &items, &line, &error)) << line << ": " << error << "\n" << script;
  // Has to stop the test: the loop below indexes events by the number of items.
  ASSERT_EQ(items.size(), std::size(events));
  for (size_t i = 0; i < items.size(); i++) {
    EXPECT_EQ(items[i].slot, events[i].slot) << i;
    EXPECT_EQ(items[i].a, events[i].a) << i;
    EXPECT_EQ(items[i].b, events[i].b) << i;
  }
  EXPECT_TRUE(IsRecordedScript("# recorded\n\nload run.1.s\n5 move 1 2\n"));
  EXPECT_FALSE(IsRecordedScript("# by hand\n5 move 1 2\n"));
  EXPECT_FALSE(IsRecordedScript(""));
}
