// zuno-as as users run it: the real binary, real files, its output and exit status.
#include <gtest/gtest.h>

#include <algorithm>

#include "example_text.h"
#include "run_program.h"
#include "temp_folder.h"

namespace {

std::string Nops(int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += "nop\n";
  return text;
}

TEST(ZunoAs, InvocationsGiveTheirOutputAndStatus) {
  std::string folder = MakeTempFolder();
  const std::string file = folder + "/kelp.s";
  struct Case {
    std::vector<std::string> arguments;  // "FILE" stands for the program file
    const char* content;                 // null: no file is written; with "-": standard input
    size_t contentSize;
    int status;
    std::string out;
    std::string errPart;
  };
  const std::string sep = "============\n";
  const std::string big = Nops(2250);  // 9000 bytes: too long for SourceArea
  const std::string tooLong = "error: TooLarge: the file is 9000 bytes long; at most 8191 bytes fit\n";
  const std::string bom = "\xEF\xBB\xBF";
  const std::string marked = bom + "nop\nret\n";
  const Case cases[] = {
      {{"FILE"}, "nop\nret\n", 8, 0, sep + "nop\nret\n\n" + sep + "size = 2\n", ""},
      {{"--quiet", "FILE"}, "nop\nret\n", 8, 0, "size = 2\n", ""},
      {{"--hex", "FILE"}, "nop\nret\n", 8, 0, sep + "nop\nret\n\n" + sep + "size = 2\nhex = 90c3\n", ""},
      {{"FILE", "--quiet", "--hex"}, "nop\nret\n", 8, 0, "size = 2\nhex = 90c3\n", ""},
      {{"--quiet", "--hex", "FILE"}, "", 0, 0, "size = 0\nhex = \n", ""},
      {{"FILE"}, "nop\nbad\n", 8, 1, sep + "nop\nbad\n\n" + sep + "err = InvalidInstruction\n",
       file + ":2:1: error: InvalidInstruction"},
      {{"--quiet", "--hex", "FILE"}, "nop\nbad\n", 8, 1, "err = InvalidInstruction\n",
       file + ":2:1: error: InvalidInstruction"},
      {{"--quiet", "--hex", "FILE"}, "nop\0bad\n", 8, 0, "size = 1\nhex = 90\n", ""},
      {{"--quiet", "FILE"}, big.c_str(), big.size(), 1, "err = TooLarge\n", file + ": " + tooLong},
      {{"FILE"}, big.c_str(), big.size(), 1, sep + big.substr(0, 8191) + "\n" + sep + "err = TooLarge\n",
       tooLong},
      {{"--quiet", "--hex", "FILE"}, marked.c_str(), marked.size(), 0, "size = 2\nhex = 90c3\n", ""},
      {{"FILE"}, marked.c_str(), marked.size(), 0, sep + marked + "\n" + sep + "size = 2\n", ""},
      {{"--quiet", "FILE"}, "nop\rret\r", 9, 1, "err = InvalidInstruction\n",
       file + ":1: warning: a carriage return without a line feed does not end a line"},
      {{"--help"}, nullptr, 0, 0, "Usage: zuno-as", ""},
      {{"--version"}, nullptr, 0, 0, "zuno-as (ZUNO) ", ""},
      {{}, nullptr, 0, 2, "", "missing file operand"},
      {{"--loud", "FILE"}, "ret\n", 4, 2, "", "unrecognized option '--loud'"},
      {{"FILE", "FILE"}, "ret\n", 4, 2, "", "extra operand"},
      {{"FILE"}, nullptr, 0, 2, "", "cannot read " + file},
      {{folder}, nullptr, 0, 2, "", "Is a directory"},
      {{"-"}, "nop\nret\n", 8, 0, sep + "nop\nret\n\n" + sep + "size = 2\n", ""},
      {{"--quiet", "--hex", "--", "-"}, "nop\nret\n", 8, 0, "size = 2\nhex = 90c3\n", ""},
      {{"--quiet", "-"}, "", 0, 0, "size = 0\n", ""},
      {{"--quiet", "-"}, "nop\nbad\n", 8, 1, "err = InvalidInstruction\n",
       "<stdin>:2:1: error: InvalidInstruction"},
      {{"--quiet", "-"}, big.c_str(), big.size(), 1, "err = TooLarge\n", "<stdin>: " + tooLong},
      {{"--quiet", "--hex", "-"}, marked.c_str(), marked.size(), 0, "size = 2\nhex = 90c3\n", ""},
      {{"-", "FILE"}, "ret\n", 4, 2, "", "extra operand"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    std::string shown;
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument == "FILE" ? file : argument);
      shown += " " + argument;
    }
    SCOPED_TRACE("zuno-as" + shown);
    RemoveTree(file);
    std::string content = c.content ? std::string(c.content, c.contentSize) : "";
    bool viaStdin = std::find(arguments.begin(), arguments.end(), "-") != arguments.end();
    if (c.content && !viaStdin) WriteFile(file, content);
    ProgramRun run = RunProgram(ZUNO_AS, arguments, viaStdin ? content : "");
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.out.rfind("Usage", 0) == 0 || c.out.rfind("zuno-as (", 0) == 0) {
      EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    if (c.errPart.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    }
  }
  RemoveTree(folder);
}

// A result that could not be written must not pass for one: a full disk gives status 2 and says so.
TEST(ZunoAs, OutputThatCannotBeWrittenIsAFailure) {
  std::string folder = MakeTempFolder();
  const std::string file = folder + "/kelp.s";
  WriteFile(file, "nop\nret\n");
  WriteFile(folder + "/bad.s", "bad\n");
  const std::vector<std::string> invocations[] = {
      {file}, {"--quiet", file}, {"--quiet", folder + "/bad.s"}, {"--help"}, {"--version"}};
  for (const std::vector<std::string>& arguments : invocations) {
    SCOPED_TRACE("zuno-as " + arguments[0]);
    ProgramRun run = RunProgram(ZUNO_AS, arguments, "", "/dev/full");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("zuno-as: cannot write standard output: No space left on device"),
              std::string::npos)
        << run.err;
  }
  RemoveTree(folder);
}

TEST(ZunoAs, TheExampleProgramAssemblesToAHundredBytes) {
  std::string folder = MakeTempFolder();
  WriteFile(folder + "/kelp.s", exampleText);
  ProgramRun run = RunProgram(ZUNO_AS, {"--quiet", folder + "/kelp.s"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "size = 100\n");
  RemoveTree(folder);
}

}  // namespace
