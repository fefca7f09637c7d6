// The guide's tables of events and host calls, and the input script's words in the guide and
// zuno-run's manual, say what the host's lists say: a new entry in either list shows here until
// the documentation has it too.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "example_run.h"
#include "machine/event_list.h"
#include "machine/guest_map.h"
#include "machine/host_call_list.h"

// A failed read is reported but does not end the test: the caller then gets no lines, and its
// comparison with a list that has entries fails too.
static std::vector<std::string> GuideLines() {
  std::string text = ReadFile(std::string(ZUNO_SOURCE_DIR) + "/docs/guest.md");
  EXPECT_FALSE(text.empty());
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// "code Name value", the value only where it is a constant, as the guide's EDX column has it.
static std::string Constant(const std::string& value) { return value == "Argument" ? "" : value; }
// The value is compared as the text written in the list, not as a number. With code 3 and Name
// Foo, value 0 gives "3 Foo 0" and Argument gives "3 Foo " with its trailing space, which the
// guide's side must build the same way.
#define ZUNO_EVENT_ROW(Name, code, value, ...) std::to_string(code) + " " #Name " " + Constant(#value),
// An event without a script word gives "" here, which the test skips.
#define ZUNO_EVENT_WORD(Name, code, value, hook, word, ...) #word,

TEST(RegistryDocs, TheDocumentedEventsAndScriptWordsFollowTheEventList) {
  std::set<std::string> listed = {ZUNO_EVENTS(ZUNO_EVENT_ROW)};
  std::vector<std::string> listedWords;
  for (const char* word : {ZUNO_EVENTS(ZUNO_EVENT_WORD)})
    if (*word) listedWords.push_back(word);

  // Event rows are compared as sets, so their order in the guide is free; the words are vectors,
  // so order and repeats count.
  std::set<std::string> documented;
  std::vector<std::string> documentedWords;
  const std::regex eventRow(R"(^\| (\d+) \| `Event(\w+)` \| ([^|]*?) \|)");
  // Both "0" and "always 0" give 0; a cell with other wording gives an empty value, the
  // counterpart of Argument.
  const std::regex constant(R"(^(?:always )?(\d+)$)");
  const std::regex scriptWord(R"(`\d+ (\w+))");
  bool inScriptTable = false;
  for (const std::string& line : GuideLines()) {
    std::smatch match;
    if (std::regex_search(line, match, eventRow)) {
      std::string value = match[3];
      std::smatch number;
      documented.insert(match[1].str() + " " + match[2].str() + " " +
                        (std::regex_match(value, number, constant) ? number[1].str() : ""));
    }
    // Words are collected only between this sentence and the line starting "Tick 0 ", so other
    // tables whose rows open with a code span add none. One row may give several words.
    if (line.rfind("The input script has one event per line", 0) == 0) inScriptTable = true;
    if (inScriptTable && line.rfind("| `", 0) == 0)
      for (std::sregex_iterator i(line.begin(), line.end(), scriptWord), end; i != end; ++i)
        documentedWords.push_back((*i)[1]);
    if (inScriptTable && line.rfind("Tick 0 ", 0) == 0) inScriptTable = false;
  }
  EXPECT_EQ(documented, listed) << "docs/guest.md's table of events against machine/event_list.h";
  EXPECT_EQ(documentedWords, listedWords) << "docs/guest.md's input script words";

  std::vector<std::string> manualWords;
  std::istringstream manual(ReadFile(std::string(ZUNO_SOURCE_DIR) + "/man/zuno-run.1"));
  const std::regex manualLine(R"(^\.IB TICK " (\w+) ")");
  for (std::string line; std::getline(manual, line);) {
    std::smatch match;
    if (std::regex_search(line, match, manualLine)) manualWords.push_back(match[1]);
  }
  EXPECT_EQ(manualWords, listedWords) << "man/zuno-run.1's input script words";
}

// A field blit with Name Blit becomes the value of blitAddress and the text "blitAddress Blit".
#define ZUNO_HOST_CALL_ROW(Name, field, offset, function) {field##Address, #field "Address " #Name},

TEST(RegistryDocs, TheGuidesHostAddressesFollowTheHostCallList) {
  std::set<std::string> listed;
  for (auto [address, row] : std::vector<std::pair<uintptr_t, std::string>>{ZUNO_HOST_CALLS(ZUNO_HOST_CALL_ROW)}) {
    std::ostringstream text;
    // std::hex writes lower-case digits without 0x or padding, the form hostRow captures, so both
    // sides can be compared as text.
    text << std::hex << address << " " << row;
    listed.insert(text.str());
  }
  std::set<std::string> documented;
  const std::regex hostRow(R"(^\| 0x([0-9a-f]+) \| 8 \| `(\w+Address)` \| address of the host function `(\w+)`)");
  for (const std::string& line : GuideLines()) {
    std::smatch match;
    // Rows of another size or wording are passed over; a host address row that strays from this
    // pattern therefore shows up as missing from the guide.
    if (!std::regex_search(line, match, hostRow)) continue;
    std::string name = match[3];
    name[0] = char(std::toupper(name[0]));  // the guide's `blit` is the list's Blit
    documented.insert(match[1].str() + " " + match[2].str() + " " + name);
  }
  EXPECT_EQ(documented, listed) << "docs/guest.md's SystemArea host addresses against machine/host_call_list.h";
}
