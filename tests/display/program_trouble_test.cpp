// The real zuno under Xvfb with programs that go wrong: whatever the program does, the host
// reports it, keeps its window alive and runs the next save, or ends with a word when it cannot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "window_harness.h"

namespace {

std::string Guest(const char* name) { return ReadFile(std::string(GUEST_FIXTURES_DIR) + "/" + name); }

class ProgramTroubleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(StartXServer(1280, 800)) << "Xvfb did not start";
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
  }
  static void TearDownTestSuite() { StopXServer(); }
  void TearDown() override { StopZuno(&run); }

  void Start(const char* guest) {
    ASSERT_TRUE(StartZuno(Guest(guest), &run)) << "zuno did not show its window: " << ReadFile(run.errorPath);
  }
  bool Alive() {
    int status;
    return run.pid > 0 && waitpid(run.pid, &status, WNOHANG) == 0;
  }
  // The next save draws: the host survived and the new program has blit.
  void ExpectRedAfterSave() {
    WriteProgram(run, Guest("fill_red.s"));
    std::vector<uint8_t> red(128 * 72, 0xF0);
    EXPECT_EQ(WaitForPicture(run.window, red.data(), 3000), "") << ReadLog(run);
  }

  ZunoRun run;
};

TEST_F(ProgramTroubleTest, AFrameFarPastTheStackThenAHangLeaveTheHostWhole) {
  Start("deep_frame.s");
  ASSERT_TRUE(WaitForLog(run, "fault = SIGSEGV", 3000)) << ReadLog(run);
  EXPECT_NE(ReadFile(run.errorPath).find("below the end of the 1 MiB stack"), std::string::npos)
      << ReadFile(run.errorPath);
  // The watchdog still stops a hang: nothing below the stack was written over.
  WriteProgram(run, Guest("endless_loop.s"));
  EXPECT_TRUE(WaitForLog(run, "fault = Timeout", 6000)) << ReadLog(run);
  ExpectRedAfterSave();
  EXPECT_TRUE(Alive());
}

TEST_F(ProgramTroubleTest, AStoreOverTheHostCallAddressesLastsUntilTheNextLoad) {
  Start("clobber_host_calls.s");
  ASSERT_TRUE(WaitForLog(run, "fault = SIGSEGV at 0x0\n", 3000)) << ReadLog(run);
  ExpectRedAfterSave();
}

TEST_F(ProgramTroubleTest, ZunoGoesOnWhenTheReaderOfItsOutputHasGone) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_TRUE(StartZunoIntoPipe(Guest("fill_green.s"), fds[1], &run)) << ReadFile(run.errorPath);
  // Read the first load's log, then go away as `head` does.
  std::string log;
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  EXPECT_TRUE(WaitUntil([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) log.append(buffer, size_t(n));
    return log.find("size = ") != std::string::npos;
  }, 5000)) << log;
  close(fds[0]);
  ExpectRedAfterSave();
  WriteProgram(run, Guest("fill_green.s"));
  std::vector<uint8_t> green(128 * 72, 0x0F);
  EXPECT_EQ(WaitForPicture(run.window, green.data(), 3000), "");
  EXPECT_TRUE(Alive());
}

TEST_F(ProgramTroubleTest, AnExitCallInTheProgramEndsZunoWithAMessage) {
  Start("exit_main_thread.s");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForExit(&run, 8000), 1);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LE(seconds.count(), 4);
  EXPECT_NE(ReadFile(run.errorPath).find("the program ended ZUNO's main thread"), std::string::npos)
      << ReadFile(run.errorPath);
}

}  // namespace
