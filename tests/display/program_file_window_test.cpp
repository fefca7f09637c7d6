// The real zuno under Xvfb with program files that cannot be run as they are: one too long for
// SourceArea, one that cannot be read, one that others can change, and zuno FILE. The running program and its state stay as
// they were, read back from the window's picture of guest memory.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "window_fixture.h"
#include "window_harness.h"

namespace {

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

class ProgramFileWindowTest : public ZunoWindowTest {
 protected:
  // animate.s fills Screen with a new byte on every tick and shows the number of EventLoads it
  // has had at pixel (1, 0): still running, and not loaded again.
  void ExpectAnimateRunsAsBefore() {
    Picture first = ReadPicture(run.window);
    EXPECT_TRUE(WaitUntil([&] {
      return ScreenByteAt(ReadPicture(run.window), 0, 0) != ScreenByteAt(first, 0, 0);
    }, 2000)) << "the program stopped";
    EXPECT_EQ(ScreenByteAt(ReadPicture(run.window), 1, 0), 1) << "EventLoad again: its state was reset";
  }
  void StartAnimated() {
    Start("animate.s");
    ASSERT_TRUE(WaitUntil([&] { return ScreenByteAt(ReadPicture(run.window), 1, 0) == 1; }, 3000));
  }
  void ExpectRedAfterSave() {
    WriteProgram(run, Guest("fill_red.s"));
    std::vector<uint8_t> red(128 * 72, 0xF0);
    EXPECT_EQ(WaitForPicture(run.window, red.data(), 3000), "") << ReadLog(run);
  }
};

// Cut at 8191 bytes it would still assemble, and paint red: refused whole, it paints nothing.
TEST_F(ProgramFileWindowTest, AFileTooLongForSourceAreaIsRefusedAndTheProgramRunsOn) {
  StartAnimated();
  std::string text = Guest("fill_red.s") + ";";
  text += std::string(9000 - text.size(), 'x');
  WriteProgram(run, text);
  ASSERT_TRUE(WaitForLog(run, "err = TooLarge\n", 3000)) << ReadLog(run);
  // Standard error has its own writer: its line may come a moment after the log's.
  std::string diagnostic = run.programPath + ": error: TooLarge: the file is 9000 bytes long; at most 8191 bytes fit";
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(run.errorPath).find(diagnostic) != std::string::npos; }, 3000))
      << ReadFile(run.errorPath);
  ExpectAnimateRunsAsBefore();
  ExpectRedAfterSave();
}

// A FIFO, an endless device or a link loop put in kelp.s's place: no load, no log, no EventLoad,
// the host does not wait on it, and the next real save runs.
TEST_F(ProgramFileWindowTest, AFileThatCannotBeReadKeepsTheProgramAndItsState) {
  StartAnimated();
  struct Case {
    const char* name;
    int (*make)(const char* path);
  };
  const Case cases[] = {
      {"a FIFO", [](const char* path) { return mkfifo(path, 0600); }},
      {"a link to /dev/zero", [](const char* path) { return symlink("/dev/zero", path); }},
      {"a link loop", [](const char* path) { return symlink("kelp.s", path); }},
  };
  int reports = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string staged = run.dataHome + "/zuno/.kelp.s.new";
    ASSERT_EQ(c.make(staged.c_str()), 0);
    std::string logBefore = ReadLog(run);
    ASSERT_EQ(rename(staged.c_str(), run.programPath.c_str()), 0);
    reports++;
    EXPECT_TRUE(WaitUntil([&] { return CountOf(ReadFile(run.errorPath), "cannot read ") == reports; }, 3000))
        << ReadFile(run.errorPath);
    ExpectAnimateRunsAsBefore();
    EXPECT_EQ(ReadLog(run), logBefore) << "the failed read was logged";
  }
  ASSERT_EQ(unlink(run.programPath.c_str()), 0);
  ExpectRedAfterSave();
}

// A save into a kelp.s that other users can write changes nothing, and the band says why until
// the file is fixed and saved again.
TEST_F(ProgramFileWindowTest, AFileOthersCanChangeIsRefusedInTheBandUntilItIsFixed) {
  StartAnimated();
  ASSERT_EQ(chmod(run.programPath.c_str(), 0666), 0);
  std::string logBefore = ReadLog(run);
  WriteProgram(run, Guest("fill_red.s"));
  std::string refusal = "zuno: kelp.s can be changed by other users (mode 0666): its code would run as you; "
                        "chmod go-w " + run.programPath + "\n";
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(run.errorPath).find(refusal) != std::string::npos; }, 3000))
      << ReadFile(run.errorPath);
  ShownBand band;
  EXPECT_TRUE(WaitUntil([&] { return FindNoticeBand(ReadPicture(run.window), &band); }, 3000))
      << "no band";
  ExpectAnimateRunsAsBefore();
  EXPECT_EQ(ReadLog(run), logBefore) << "the refused file was logged";
  ASSERT_EQ(chmod(run.programPath.c_str(), 0644), 0);
  ExpectRedAfterSave();
}

TEST_F(ProgramFileWindowTest, ZunoFileRunsAndWatchesThatFileAndMakesNoKelp) {
  char folder[] = "/tmp/zuno-project-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string file = std::string(folder) + "/bounce.s";
  ZunoRun writer;
  writer.programPath = file;
  WriteProgram(writer, Guest("fill_green.s"));
  ASSERT_TRUE(StartZunoOnFile(file, &run)) << ReadFile(run.errorPath);
  std::vector<uint8_t> green(128 * 72, 0x0F);
  EXPECT_EQ(WaitForPicture(run.window, green.data(), 3000), "") << ReadLog(run);
  ExpectRedAfterSave();
  EXPECT_NE(access((run.dataHome + "/zuno/kelp.s").c_str(), F_OK), 0) << "kelp.s was made";
  EXPECT_NE(ReadFile(run.errorPath).find("zuno: program file: " + file + "\n"), std::string::npos);
  unlink(file.c_str());
  rmdir(folder);

  std::string errors;
  EXPECT_EQ(RunZunoToEnd({}, &errors, 10000, {std::string(folder) + "/missing.s"}), 2);
  EXPECT_NE(errors.find("zuno: cannot read " + std::string(folder) + "/missing.s: No such file or directory"),
            std::string::npos) << errors;
  EXPECT_EQ(RunZunoToEnd({}, &errors, 10000, {"/tmp"}), 2);
  EXPECT_NE(errors.find("zuno: cannot read /tmp: Is a directory"), std::string::npos) << errors;
  EXPECT_EQ(RunZunoToEnd({}, &errors, 10000, {"a.s", "b.s"}), 2);
  EXPECT_NE(errors.find("zuno: extra operand 'b.s'"), std::string::npos) << errors;
}

// --record or --record-input naming the program file itself is refused with status 2 before
// anything is written, and the program stays as it was.
TEST_F(ProgramFileWindowTest, ARecordingOverTheProgramFileIsRefused) {
  char folder[] = "/tmp/zuno-own-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string file = std::string(folder) + "/own.s", log = std::string(folder) + "/input.txt";
  ZunoRun writer;
  writer.programPath = file;
  WriteProgram(writer, "ret\n");
  writer.programPath = log;
  WriteProgram(writer, "earlier\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const Case cases[] = {
      {{"--record", file, file}, "zuno: --record " + file + " is the program " + file + " itself"},
      {{"--record-input", file, file}, "zuno: --record-input " + file + " is the program " + file + " itself"},
      {{"--record", log, "--record-input", log, file}, "zuno: --record-input " + log + " is --record " + log + " itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::string errors;
    EXPECT_EQ(RunZunoToEnd({}, &errors, 10000, c.arguments), 2);
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    EXPECT_EQ(ReadFile(file), "ret\n");
    EXPECT_EQ(ReadFile(log), "earlier\n");
  }
  unlink(file.c_str());
  unlink(log.c_str());
  rmdir(folder);
}

}  // namespace
