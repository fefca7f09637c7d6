// LoadProgram over real guest memory in this process: its log lines, SourceArea, CodeArea,
// EventLoad and the diagnostic on stderr.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "example_text.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "temp_folder.h"

namespace {

int eventLoads;
uint32_t eventLoadValues[2];
uint64_t hostCallsAtEventLoad[2];  // what 0x30030 and 0x30038 held when EventLoad came

uint64_t& GuestQword(uintptr_t address) { return *reinterpret_cast<uint64_t*>(address); }

void RecordEventLoad(uint32_t a, uint32_t b) {
  eventLoads++;
  eventLoadValues[0] = a;
  eventLoadValues[1] = b;
  hostCallsAtEventLoad[0] = GuestQword(blitAddress);
  hostCallsAtEventLoad[1] = GuestQword(fullscreenAddress);
}

struct LoadOutput {
  std::string out;
  std::string err;
};

// Runs LoadProgram with stdout and stderr going to files.
LoadOutput CapturedLoad(const std::string& folder) {
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = dup(1), savedErr = dup(2);
  int out = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  LoadProgram();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  for (int fd : {out, err, savedOut, savedErr}) close(fd);
  return {ReadFile(folder + "/out"), ReadFile(folder + "/err")};
}

class LoadProgramTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitGuestMemory();
    FillHostHooks();
    FillGuestEventThunks();
    GuestEventThunks[SlotLoad] = RecordEventLoad;
  }
  void SetUp() override {
    programFilePath = folder + "/kelp.s";
    eventLoads = 0;
  }
  void TearDown() override { RemoveTree(folder); }

  LoadOutput Load(const std::string& content) {
    WriteFile(programFilePath, content);
    return CapturedLoad(folder);
  }

  std::string folder = MakeTempFolder();
};

const std::string sep = "============\n";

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

TEST_F(LoadProgramTest, SourceAreaHoldsAtMost8191BytesAndAZero) {
  struct Case {
    size_t fileSize;
    size_t kept;
    bool reported;
  };
  const Case cases[] = {{8191, 8191, false}, {8192, 8191, true}, {20000, 8191, true}, {3, 3, false}};
  uint8_t* source = GuestBytes(SourceArea);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileSize) + " bytes");
    std::string content(c.fileSize, 'x');
    content[0] = ';';  // one long comment
    std::memset(source, 0x55, SourceAreaSize);
    LoadOutput output = Load(content);
    EXPECT_EQ(std::memcmp(source, content.data(), c.kept), 0);
    EXPECT_EQ(source[c.kept], 0);
    EXPECT_EQ(output.out, sep + content.substr(0, c.kept) + "\n" + sep + "size = 0\n");
    EXPECT_EQ(output.err.find("the rest is ignored") != std::string::npos, c.reported) << output.err;
  }
}

TEST_F(LoadProgramTest, ALongFileLoadsItsFirst8191Bytes) {
  std::string nops;
  while (nops.size() < 9000) nops += "nop\n";
  // 2047 whole lines and the "nop" of the next one.
  EXPECT_EQ(Load(nops).out, sep + nops.substr(0, 8191) + "\n" + sep + "size = 2048\n");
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

TEST_F(LoadProgramTest, AnUnreadableFileLoadsAnEmptyTextAndSaysWhy) {
  std::string path = folder + "/kelp.s";
  mkdir(path.c_str(), 0700);
  LoadOutput output = CapturedLoad(folder);
  EXPECT_EQ(output.out, sep + "\n" + sep + "size = 0\n");
  EXPECT_NE(output.err.find("cannot read " + path), std::string::npos) << output.err;
}

TEST_F(LoadProgramTest, CodeOffsetsMapToTheirSourceLines) {
  Load("; three statements\nnop\n\nmov eax, 1\nret\n");
  ASSERT_NE(codeLineLookup, nullptr);
  int column = -1;
  EXPECT_EQ(codeLineLookup(0, &column), 2);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(codeLineLookup(1, &column), 4);
  EXPECT_EQ(codeLineLookup(5, &column), 4);
  EXPECT_EQ(codeLineLookup(6, &column), 5);
  EXPECT_EQ(codeLineLookup(7, &column), 0) << "past the code";
  Load("bad\n");  // the code in CodeArea is still the old one
  EXPECT_EQ(codeLineLookup(6, &column), 5);
}

// The fault report quotes the line of the code in CodeArea, from the host's own copy of its text:
// neither a failed load nor guest code writing SourceArea changes it.
TEST_F(LoadProgramTest, TheLinesOfTheCodeInCodeAreaAreKeptWithIt) {
  Load("; 2 statements\r\n\tmov eax, 1 ; one\r\n\nret");
  ASSERT_NE(codeLineText, nullptr);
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
      EXPECT_EQ(codeLineText(c.line, text, sizeof text), c.known);
      if (c.known) {
        EXPECT_STREQ(text, c.text) << "cut to fit, without its CR";
      }
    }
    Load("bad\n");
    std::memset(GuestBytes(SourceArea), 'z', 64);
  }
}

}  // namespace
