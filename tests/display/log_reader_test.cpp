// The real zuno under Xvfb whose log reader stops: a pipe nobody reads, a terminal stopped with
// Ctrl+S. The window goes on (ticks, loads, the close request) and the log reads whole once the
// reader is back; both streams in one pipe read in whole lines, in the manual's order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "window_fixture.h"
#include "window_harness.h"

namespace {

// animate.s with a comment that makes each load's log about 6.5 KB, more than a 4 KB pipe holds.
std::string BigAnimate() {
  std::string text = Guest("animate.s");
  for (int i = 0; i < 60; i++) text += "; " + std::string(96, 'x') + "\n";
  return text;
}

// A pipe that holds one page, so that a single load's log fills it.
bool SmallPipe(int fds[2]) {
  return pipe2(fds, O_CLOEXEC) == 0 && fcntl(fds[1], F_SETPIPE_SZ, 4096) >= 0 &&
         fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
}

// Reads what is there from the non-blocking `fd` into `text`.
void ReadSome(int fd, std::string* text) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, size_t(n));
}

bool ReadUntil(int fd, std::string* text, const std::string& want, int timeoutMs) {
  return WaitUntil([&] {
    ReadSome(fd, text);
    return text->find(want) != std::string::npos;
  }, timeoutMs);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++count;
  return count;
}

class LogReaderTest : public ZunoWindowTest {
 protected:
  // animate.s shows a new byte on every tick, and its count of EventLoads at pixel (1, 0).
  int ShownByte() { return ByteAt(0, 0); }
  bool PictureKeepsChanging() {
    for (int i = 0; i < 3; i++) {
      int before = ShownByte();
      if (!WaitUntil([&] { return ShownByte() != before; }, 1000)) return false;
    }
    return true;
  }
  // The ticks of one second, as animate.s counts them (fewer than 256).
  int TicksInASecond() {
    int before = ShownByte();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return (ShownByte() - before) & 0xFF;
  }
  // Closing the window ends zuno promptly, the log's reader or not.
  void ExpectTheCloseEndsZuno() {
    RequestClose(run.window);
    EXPECT_EQ(WaitForExit(&run, 3000), 0) << "zuno did not end after the close request";
  }
};

TEST_F(LogReaderTest, APipeNobodyReadsStopsNeitherTicksNorLoadsNorTheClose) {
  int fds[2];
  ASSERT_TRUE(SmallPipe(fds));
  ASSERT_TRUE(StartZunoIntoPipe(BigAnimate(), fds[1], &run)) << ReadFile(run.errorPath);
  EXPECT_TRUE(PictureKeepsChanging()) << "no ticks while the log waits for its reader";
  std::printf("ticks per second with a pipe nobody reads: %d\n", TicksInASecond());
  WriteProgram(run, BigAnimate());
  EXPECT_TRUE(WaitForByte(1, 0, 2)) << "the save was not loaded";
  ExpectTheCloseEndsZuno();
  close(fds[0]);
}

TEST_F(LogReaderTest, ATerminalStoppedWithCtrlSStopsNeitherTicksNorLoadsNorTheClose) {
  int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  int side = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(side, 0);
  termios settings;
  ASSERT_EQ(tcgetattr(side, &settings), 0);
  settings.c_iflag |= IXON;  // Ctrl+S and Ctrl+Q stop and start the output, as in a terminal
  settings.c_lflag &= ~ECHO;
  ASSERT_EQ(tcsetattr(side, TCSANOW, &settings), 0);
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  // Ctrl+S typed reaches the line discipline some time after the write; tcflow stops the output
  // at once, into the same state, so that the next save's log meets a stopped terminal.
  int control = dup(side);
  ASSERT_GE(control, 0);
  ASSERT_TRUE(StartZunoIntoPipe(Guest("animate.s"), side, &run)) << ReadFile(run.errorPath);
  std::string shown;
  ASSERT_TRUE(ReadUntil(terminal, &shown, "size = ", 5000)) << shown;

  ASSERT_EQ(tcflow(control, TCOOFF), 0);  // Ctrl+S
  WriteProgram(run, BigAnimate());
  EXPECT_TRUE(WaitForByte(1, 0, 2)) << "the save was not loaded";
  EXPECT_TRUE(PictureKeepsChanging()) << "no ticks while the terminal is stopped";
  ReadSome(terminal, &shown);
  EXPECT_EQ(Count(shown, "size = "), 1) << "the terminal showed output while stopped";

  ASSERT_EQ(tcflow(control, TCOON), 0);  // Ctrl+Q: the second load's log comes
  EXPECT_TRUE(WaitUntil([&] {
    ReadSome(terminal, &shown);
    return Count(shown, "size = ") == 2;
  }, 3000)) << "the stopped log did not come after Ctrl+Q";

  ASSERT_EQ(tcflow(control, TCOOFF), 0);
  WriteProgram(run, BigAnimate());
  EXPECT_TRUE(WaitForByte(1, 0, 3)) << "the save was not loaded";
  ExpectTheCloseEndsZuno();
  close(control);
  close(terminal);
}

TEST_F(LogReaderTest, LinesLostWhileNobodyReadIsSaidOnceTheReaderIsBack) {
  int fds[2];
  ASSERT_TRUE(SmallPipe(fds));
  std::string program = BigAnimate();
  ASSERT_TRUE(StartZunoIntoPipe(program, fds[1], &run)) << ReadFile(run.errorPath);
  const int loads = 30;  // about 200 KB of log: far more than the queue and the pipe hold
  for (int load = 2; load <= loads; load++) {
    WriteProgram(run, program);
    ASSERT_TRUE(WaitForByte(1, 0, load)) << "load " << load << " did not happen";
  }
  EXPECT_EQ(ReadFile(run.errorPath).find(" lost"), std::string::npos) << "said before the reader is back:\n" << ReadFile(run.errorPath);

  std::string log;
  ASSERT_TRUE(WaitUntil([&] {
    ReadSome(fds[0], &log);
    return ReadFile(run.errorPath).find(" lost") != std::string::npos;
  }, 5000)) << ReadFile(run.errorPath);
  std::string errors = ReadFile(run.errorPath);
  size_t note = errors.rfind("zuno: ", errors.find(" log line"));
  unsigned long long lost = 0;
  ASSERT_NE(note, std::string::npos) << errors;
  ASSERT_EQ(std::sscanf(errors.c_str() + note, "zuno: %llu log line", &lost), 1) << errors;
  EXPECT_GT(lost, 0u) << errors;

  // What did arrive are whole lines that zuno prints, and the loads that fitted whole.
  std::set<std::string> known{"============", "waiting", ""};  // "" after the text's own line end
  for (const std::string& line : Lines(program)) known.insert(line);
  int sizes = 0;
  for (const std::string& line : Lines(log)) {
    if (line.rfind("size = ", 0) == 0) {
      ++sizes;
      continue;
    }
    EXPECT_TRUE(known.count(line)) << "a line zuno does not print: '" << line << "'";
  }
  EXPECT_GE(sizes, 5);
  EXPECT_LT(sizes, loads);

  // The log goes on as before.
  WriteProgram(run, Guest("fill_red.s"));
  EXPECT_TRUE(ReadUntil(fds[0], &log, Guest("fill_red.s"), 3000));
  EXPECT_TRUE(ReadUntil(fds[0], &log, "waiting\n", 3000));
  close(fds[0]);
}

// Standard output and error in one pipe (`zuno 2>&1 | less`): every line whole, and after a
// fault in EventLoad the log ends with the program that runs.
// Standard output into a pipe nobody reads, standard error into a file: every failing save's
// error line reaches the file, however full the log's queue, and the lines of standard output
// that were lost are counted and said when zuno ends.
TEST_F(LogReaderTest, AStalledStandardOutputNeverCostsStandardErrorItsLines) {
  int fds[2];
  ASSERT_TRUE(SmallPipe(fds));
  ASSERT_TRUE(StartZunoIntoPipe(BigAnimate(), fds[1], &run)) << ReadFile(run.errorPath);
  const int saves = 30;  // about 200 KB of log on standard output: far more than the queue holds
  for (int save = 1; save <= saves; save++) {
    WriteProgram(run, BigAnimate() + "; save " + std::to_string(save) + "\n  bogus rax\n");
    ASSERT_TRUE(WaitUntil([&] { return Count(ReadFile(run.errorPath), ": error: ") >= save; }, 3000))
        << "the error line of save " << save << " did not come:\n" << ReadFile(run.errorPath);
  }
  ExpectTheCloseEndsZuno();
  std::string errors = ReadFile(run.errorPath);
  EXPECT_EQ(Count(errors, ": error: "), saves);
  EXPECT_NE(errors.find(" log lines were lost"), std::string::npos) << errors;
  close(fds[0]);
}

// Standard output on a full disk: the lines that could not be written are counted and said.
TEST_F(LogReaderTest, LinesThatCouldNotBeWrittenAreSaid) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ASSERT_TRUE(StartZunoIntoPipe(Guest("animate.s"), full, &run)) << ReadFile(run.errorPath);
  ExpectTheCloseEndsZuno();
  std::string errors = ReadFile(run.errorPath);
  EXPECT_NE(errors.find(" could not be written: No space left on device"), std::string::npos) << errors;
}

TEST_F(LogReaderTest, BothStreamsInOnePipeReadInWholeLinesInTheManualsOrder) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  ASSERT_TRUE(StartZunoIntoPipe(Guest("animate.s"), fds[1], &run, 10000, true)) << "no window";
  std::string merged;
  ASSERT_TRUE(ReadUntil(fds[0], &merged, "size = ", 5000)) << merged;
  ASSERT_TRUE(PictureKeepsChanging());  // animate.s has handled ticks: it is the good program
  size_t before = merged.size();
  WriteProgram(run, Guest("fault_on_load.s"));
  ASSERT_TRUE(ReadUntil(fds[0], &merged, "zuno: back to the last program", 5000)) << merged;
  ReadUntil(fds[0], &merged, "waiting\n", 1000);
  std::vector<std::string> lines = Lines(merged.substr(before));

  auto first = [&](const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
  };
  for (const std::string& line : lines) {
    for (const char* word : {"fault = ", "size = ", "rollback = ", "zuno: "})
      EXPECT_TRUE(line.find(word) == std::string::npos || line.rfind(word, 0) == 0)
          << "a line of one stream inside one of the other: " << line;
    // A sentence ends its line; the report's indented lines (the source line, the registers)
    // stand whole beneath it.
    if (line.rfind("zuno: ", 0) == 0 && line.rfind("zuno:  ", 0) != 0) {
      EXPECT_EQ(line.back(), '.') << line;
    }
  }
  int fault = first("fault = SIGSEGV at 0x"), stopped = first("zuno: guest code stopped");
  int size = first("size = "), rollback = first("rollback = previous program");
  int back = first("zuno: back to the last program");
  ASSERT_GE(fault, 0) << merged;
  ASSERT_GE(stopped, 0) << merged;
  EXPECT_NE(lines[stopped].find("while handling EventLoad (value 0)."), std::string::npos) << lines[stopped];
  EXPECT_LT(fault, stopped);
  EXPECT_LT(fault, size);
  EXPECT_LT(size, rollback) << "the size line after the rollback reads as if the faulty program ran";
  EXPECT_LT(rollback, back);
  EXPECT_LT(stopped, back);
  int registers = first("zuno:   rip 0x");
  EXPECT_LT(stopped, registers);
  EXPECT_LT(registers, size);
  ASSERT_GE(registers, 0) << merged;
  ASSERT_LT(registers + 2, (int)lines.size());
  EXPECT_EQ(lines[registers + 1].rfind("zuno:   rax 0x", 0), 0u) << merged;
  EXPECT_EQ(lines[registers + 2].rfind("zuno:   r8 0x", 0), 0u) << merged;
  EXPECT_TRUE(PictureKeepsChanging()) << "the good program does not run";
  close(fds[0]);
}

}  // namespace
