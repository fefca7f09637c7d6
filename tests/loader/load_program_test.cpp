// LoadProgram over real guest memory in this process: its log lines, SourceArea, CodeArea,
// EventLoad and the diagnostic on stderr.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "example_text.h"
#include "load_fixture.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "file_steps.h"

namespace {

TEST_F(LoadProgramTest, TheLogShowsTextAndResultAndOnlyASuccessDeliversEventLoad) {
  struct Case {
    const char* name;
    std::string content;
    std::string out;
    int events;
    std::string errPart;  // empty: nothing on stderr
  };
  const Case cases[] = {
      {"the example", exampleText, sep + exampleText + "\n" + sep + "size = 100\n", 1, ""},
      {"an empty file", "", sep + "\n" + sep + "size = 0\n", 1, ""},
      {"only comments and labels", "; hi\n\nStart:\n// bye\n", sep + "; hi\n\nStart:\n// bye\n\n" + sep + "size = 0\n", 1, ""},
      {"no final line feed", "nop\nret", sep + "nop\nret\n" + sep + "size = 2\n", 1, ""},
      {"CR LF line ends", "nop\r\nret\r\n", sep + "nop\r\nret\r\n\n" + sep + "size = 2\n", 1, ""},
      {"an error in the last line", "nop\nret\nbad\n", sep + "nop\nret\nbad\n\n" + sep + "err = InvalidInstruction\n", 0,
       ":3:1: error: InvalidInstruction"},
      {"a zero byte cuts the text", std::string("nop\n\0bad\n", 9), sep + "nop\n\n" + sep + "size = 1\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eventLoads = 0;
    LoadOutput output = Load(c.content);
    EXPECT_EQ(output.out, c.out);
    EXPECT_EQ(eventLoads, c.events);
    if (c.events) {
      EXPECT_EQ(eventLoadValues[0], 0u);
      EXPECT_EQ(eventLoadValues[1], 0u);
    }
    if (c.errPart.empty()) {
      EXPECT_EQ(output.err, "");
    } else {
      EXPECT_EQ(output.err.rfind(programFilePath + c.errPart, 0), 0u) << output.err;
    }
  }
}

TEST_F(LoadProgramTest, AFileOver8191BytesIsShownAsFarAsItFitsAndRefused) {
  struct Case {
    size_t fileSize;
    bool refused;
  };
  const Case cases[] = {{8191, false}, {8192, true}, {20000, true}, {3, false}};
  uint8_t* source = GuestBytes(SourceArea);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileSize) + " bytes");
    std::string content(c.fileSize, 'x');
    content[0] = ';';  // one long comment
    std::memset(source, 0x55, SourceAreaSize);
    LoadOutput output = Load(content);
    size_t kept = std::min<size_t>(c.fileSize, 8191);
    EXPECT_EQ(std::memcmp(source, content.data(), kept), 0);
    EXPECT_EQ(source[kept], 0);
    EXPECT_EQ(output.out, sep + content.substr(0, kept) + "\n" + sep +
                              (c.refused ? "err = TooLarge\n" : "size = 0\n"));
    std::string why = programFilePath + ": error: TooLarge: the file is " + std::to_string(c.fileSize) +
                      " bytes long; at most 8191 bytes fit\n";
    EXPECT_EQ(output.err, c.refused ? why : "");
  }
}

// A cut would run another program than the one saved: "987654321" would become "9876".
TEST_F(LoadProgramTest, ALongFileIsRefusedAndThePreviousProgramKeepsRunning) {
  Load("nop\nret\n");
  ASSERT_EQ(eventLoads, 1);
  std::vector<uint8_t> before(GuestBytes(CodeArea), GuestBytes(CodeArea) + CodeAreaSize);
  std::string text;
  while (text.size() < 8180) text += "nop\n";
  text += "mov eax, 987654321\nret\n";
  LoadOutput output = Load(text);
  EXPECT_EQ(output.out, sep + text.substr(0, 8191) + "\n" + sep + "err = TooLarge\n");
  EXPECT_EQ(eventLoads, 1) << "no EventLoad for a refused file";
  EXPECT_EQ(std::memcmp(before.data(), GuestBytes(CodeArea), CodeAreaSize), 0);
  EXPECT_NE(output.err.find("is " + std::to_string(text.size()) + " bytes long"), std::string::npos)
      << output.err;
}

// The mark several editors write at the start: the same code, the same columns, and SourceArea
// still holds the bytes as they were read.
TEST_F(LoadProgramTest, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string program = "mov eax, 1\nret\n";
  Load(program);
  std::vector<uint8_t> plain(GuestBytes(CodeArea), GuestBytes(CodeArea) + 6);
  std::memset(GuestBytes(CodeArea), 0, 6);
  LoadOutput output = Load("\xEF\xBB\xBF" + program);
  EXPECT_EQ(output.out, sep + "\xEF\xBB\xBF" + program + "\n" + sep + "size = 6\n");
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(std::memcmp(plain.data(), GuestBytes(CodeArea), 6), 0);
  EXPECT_EQ(std::memcmp(GuestBytes(SourceArea), "\xEF\xBB\xBFmov", 6), 0);
  output = Load("\xEF\xBB\xBFmvo eax, 1\n");
  EXPECT_EQ(output.err.rfind(programFilePath + ":1:1: error: InvalidInstruction", 0), 0u) << output.err;
  // Only at the very start: a mark further on is a character like any other.
  output = Load("nop\n\xEF\xBB\xBFret\n");
  EXPECT_NE(output.out.find("err = "), std::string::npos);
}

TEST_F(LoadProgramTest, LinesEndedByCarriageReturnsAloneAreOneLineAndSaidSo) {
  struct Case {
    std::string text;
    bool warned;
  };
  const Case cases[] = {
      {"nop\rret\r", true},           // an old Mac file: one line, "nop ret"
      {"nop\nnop\rret\n", true},       // one such line end among line feeds, on line 2
      {"nop\r\nret\r\n", false},       // CR LF
      {"nop\r\r\nret\r", false},       // blanks before a line end or at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoadOutput output = Load(c.text);
    EXPECT_EQ(output.err.find("warning: a carriage return without a line feed") != std::string::npos,
              c.warned) << output.err;
  }
  EXPECT_NE(Load("nop\nnop\rret\n").err.find(programFilePath + ":2: warning"), std::string::npos);
}

TEST_F(LoadProgramTest, AFailedLoadLeavesCodeAreaAsItWas) {
  Load("nop\nnop\nnop\nret\n");
  std::vector<uint8_t> before(GuestBytes(CodeArea), GuestBytes(CodeArea) + CodeAreaSize);
  for (const char* broken : {"ret\nret\n.bogus\n", "ret\nmov eax\n", "ret\nAgain:\nAgain:\n"}) {
    SCOPED_TRACE(broken);
    LoadOutput output = Load(broken);
    EXPECT_NE(output.out.find("err = "), std::string::npos);
    EXPECT_EQ(std::memcmp(before.data(), GuestBytes(CodeArea), CodeAreaSize), 0);
    EXPECT_NE(output.err.find(": error: "), std::string::npos);
  }
  EXPECT_EQ(eventLoads, 1);
}

// One stray store by a program must not take blit or ToggleFullscreen from the next one.
TEST_F(LoadProgramTest, EveryLoadStoresTheHostCallAddressesBeforeEventLoad) {
  const uint64_t blit = GuestQword(blitAddress), fullscreen = GuestQword(fullscreenAddress);
  ASSERT_NE(blit, 0u);
  ASSERT_NE(fullscreen, 0u);
  for (const char* program : {"ret\n", ""}) {
    SCOPED_TRACE(program);
    GuestQword(blitAddress) = 0;
    GuestQword(fullscreenAddress) = 0x1234;
    hostCallsAtEventLoad[0] = hostCallsAtEventLoad[1] = 0;
    Load(program);
    EXPECT_EQ(hostCallsAtEventLoad[0], blit);
    EXPECT_EQ(hostCallsAtEventLoad[1], fullscreen);
  }
}

// A read that fails changes nothing: no log entry, no EventLoad, SourceArea and CodeArea as they
// were; the next good read loads as usual. (The kinds that only POSIX file systems make are in
// tests/loader/load_unreadable_test.cpp.)
TEST_F(LoadProgramTest, AFolderInThePlaceOfTheFileChangesNothing) {
  Load("mov eax, 7\nret\n");
  ProgramState before = StateNow();
  RemoveTree(programFilePath);
  mkdir(programFilePath.c_str(), 0700);
  LoadOutput output = CapturedLoad(folder);
  EXPECT_EQ(output.out, "") << "no log entry";
  EXPECT_NE(output.err.find("cannot read " + programFilePath + ": Is a directory"), std::string::npos)
      << output.err;
  ExpectUnchanged(before);
  RemoveTree(programFilePath);
  EXPECT_EQ(Load("nop\nret\n").out, sep + "nop\nret\n\n" + sep + "size = 2\n");
  EXPECT_EQ(eventLoads, before.events + 1);
}

TEST_F(LoadProgramTest, CodeOffsetsMapToTheirSourceLines) {
  Load("; three statements\nnop\n\nmov eax, 1\nret\n");
  MachineHooks hooks;
  AddLoaderHooks(&hooks);
  ASSERT_EQ(hooks.codeLineLookup, CodeLineAt);
  int column = -1;
  EXPECT_EQ(CodeLineAt(0, &column), 2);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(CodeLineAt(1, &column), 4);
  EXPECT_EQ(CodeLineAt(5, &column), 4);
  EXPECT_EQ(CodeLineAt(6, &column), 5);
  EXPECT_EQ(CodeLineAt(7, &column), 0) << "past the code";
  Load("bad\n");  // the code in CodeArea is still the old one
  EXPECT_EQ(CodeLineAt(6, &column), 5);
}

// The fault report quotes the line of the code in CodeArea, from the host's own copy of its text:
// neither a failed load nor guest code writing SourceArea changes it.
TEST_F(LoadProgramTest, TheLinesOfTheCodeInCodeAreaAreKeptWithIt) {
  Load("; 2 statements\r\n\tmov eax, 1 ; one\r\n\nret");
  MachineHooks hooks;
  AddLoaderHooks(&hooks);
  ASSERT_EQ(hooks.codeLineText, CodeLineText);
  char text[16];
  const struct {
    int line;
    bool known;
    const char* text;
  } cases[] = {{1, true, "; 2 statements"}, {2, true, "\tmov eax, 1 ; o"}, {3, true, ""}, {4, true, "ret"},
               {5, false, ""}, {0, false, ""}};
  for (const char* when : {"after its load", "after a failed load and a SourceArea overwritten"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(when) + ", line " + std::to_string(c.line));
      text[0] = 'x';
      EXPECT_EQ(CodeLineText(c.line, text, sizeof text), c.known);
      if (c.known) {
        EXPECT_STREQ(text, c.text) << "cut to fit, without its CR";
      }
    }
    Load("bad\n");
    std::memset(GuestBytes(SourceArea), 'z', 64);
  }
}

}  // namespace
