// The real zuno under Xvfb with programs that go wrong: whatever the program does, the host
// reports it, keeps its window alive and runs the next save, or ends with a word when it cannot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "window_fixture.h"
#include "window_harness.h"

namespace {

int CountLines(const std::string& log, const std::string& prefix) {
  int count = 0;
  for (size_t at = 0; (at = log.find(prefix, at)) != std::string::npos; at += prefix.size())
    count += at == 0 || log[at - 1] == '\n';
  return count;
}

// The line after the first one that begins with `prefix`.
std::string LineAfter(const std::string& log, const std::string& prefix) {
  size_t at = log.find("\n" + prefix);
  if (at == std::string::npos) return "";
  size_t begin = log.find('\n', at + 1);
  if (begin == std::string::npos) return "";
  size_t end = log.find('\n', begin + 1);
  return log.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
}

class ProgramTroubleTest : public ZunoWindowTest {
 protected:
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

  int ShownByte() { return ScreenByteAt(ReadPicture(run.window), 0, 0); }
  // animate.s shows a new byte on every tick.
  bool PictureKeepsChanging() {
    for (int i = 0; i < 3; i++) {
      int before = ShownByte();
      if (!WaitUntil([&] { return ShownByte() != before; }, 1000)) return false;
    }
    return true;
  }
  void StartAnimated() {
    Start("animate.s");
    ASSERT_TRUE(PictureKeepsChanging()) << ReadLog(run);
  }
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

// The window killed (xkill): the X connection is gone, and ZUNO says so and ends with status 1,
// never hanging in its exit.
TEST_F(ProgramTroubleTest, ALostXConnectionEndsZunoWithAWord) {
  StartAnimated();
  KillClientOf(run.window);
  EXPECT_EQ(WaitForExit(&run, 3000), 1) << ReadFile(run.errorPath);
  EXPECT_NE(ReadFile(run.errorPath).find("the connection to the X server was lost"), std::string::npos)
      << ReadFile(run.errorPath);
}

// With almost no file descriptors to spare (ulimit -n), zuno says that it is out of them, not
// that the display or the watcher is to blame, and ends with status 1.
TEST_F(ProgramTroubleTest, OutOfFileDescriptorsIsSaidAsSuch) {
  char home[] = "/tmp/zuno-fds-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  std::string errors = std::string(home) + "/errors.txt";
  for (int limit : {5, 6, 7}) {
    SCOPED_TRACE(limit);
    // The limit inside the subshell, after its redirections: the shell needs descriptors of its own.
    std::string command = "(ulimit -n " + std::to_string(limit) + " && DISPLAY=" + DisplayName() +
                          " XDG_DATA_HOME=" + home + " exec '" + ZunoBinary() + "') > /dev/null 2> " + errors;
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << ReadFile(errors);
    std::string said = ReadFile(errors);
    EXPECT_NE(said.find("out of file descriptors"), std::string::npos) << said;
    EXPECT_EQ(said.find("X server"), std::string::npos) << said;
  }
  std::system(("rm -rf '" + std::string(home) + "'").c_str());
}

// The state letter of process `pid` in /proc (R, S, Z, ...), or 0 when it is gone.
char ProcessState(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// The fatal message box is up (start-up could not have its memory) and zuno is killed: the
// process SDL made to show the box ends with it instead of staying on the screen.
TEST_F(ProgramTroubleTest, TheFatalMessageBoxEndsWhenZunoIsKilled) {
  char home[] = "/tmp/zuno-box-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  std::string display = "DISPLAY=" + DisplayName(), data = std::string("XDG_DATA_HOME=") + home;
  std::string binary = ZunoBinary();
  char* environment[] = {display.data(), data.data(), nullptr};
  pid_t zuno = fork();
  if (zuno == 0) {  // only what may run between fork and exec
    rlimit space{250u << 20, 250u << 20};  // room for the region, not for the guest stack's reach
    setrlimit(RLIMIT_AS, &space);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execle(binary.c_str(), binary.c_str(), (char*)nullptr, environment);
    _exit(127);
  }
  pid_t box = 0;
  std::string children = "/proc/" + std::to_string(zuno) + "/task/" + std::to_string(zuno) + "/children";
  ASSERT_TRUE(WaitUntil([&] { return (box = std::atoi(ReadFile(children).c_str())) > 0; }, 5000))
      << "no message box process";
  kill(zuno, SIGKILL);
  waitpid(zuno, nullptr, 0);
  EXPECT_TRUE(WaitUntil([&] { char state = ProcessState(box); return state == 0 || state == 'Z'; }, 3000))
      << "the message box process " << box << " stayed";
  kill(box, SIGKILL);
  std::system(("rm -rf '" + std::string(home) + "'").c_str());
}

// How a zuno started on a small address space ended.
struct SetupEnd {
  bool exited = false;   // by exit, with `status`
  bool signalled = false;
  int status = 0;
  std::string errors;
};

// Starts zuno with RLIMIT_AS at `spaceMb` (0: none) and `variable` set, closes the fatal message
// box whenever it comes up, and waits up to `ms` for the end; one that runs on is killed and
// counts as neither exited nor signalled.
SetupEnd RunSetup(unsigned spaceMb, const char* variable, int ms) {
  char home[] = "/tmp/zuno-setup-XXXXXX";
  if (!mkdtemp(home)) return {};
  std::string display = "DISPLAY=" + DisplayName(), data = std::string("XDG_DATA_HOME=") + home;
  std::string errorPath = std::string(home) + "/errors.txt", binary = ZunoBinary();
  std::string extra = variable ? variable : "LC_ALL=C";
  char* environment[] = {display.data(), data.data(), extra.data(), nullptr};
  pid_t zuno = fork();
  if (zuno == 0) {  // only what may run between fork and exec
    if (spaceMb) {
      rlimit space{rlim_t(spaceMb) << 20, rlim_t(spaceMb) << 20};
      setrlimit(RLIMIT_AS, &space);
    }
    int null = open("/dev/null", O_WRONLY);
    int errors = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 1);
    dup2(errors, 2);
    execle(binary.c_str(), binary.c_str(), (char*)nullptr, environment);
    _exit(127);
  }
  SetupEnd end;
  int status = 0;
  bool ended = WaitUntil([&] {
    if (XWindowId box = FindWindowTitled("Fatal error")) RequestClose(box);
    return waitpid(zuno, &status, WNOHANG) == zuno;
  }, ms);
  if (!ended) {
    kill(zuno, SIGKILL);
    waitpid(zuno, &status, 0);
  }
  end.exited = ended && WIFEXITED(status);
  end.signalled = ended && WIFSIGNALED(status);
  end.status = end.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.errors = ReadFile(errorPath);
  std::system(("rm -rf '" + std::string(home) + "'").c_str());
  return end;
}

// Under a small ulimit -v the libraries that make the window fail in their own ways: GLX refuses
// the context (an X protocol error), or Mesa's software renderer crashes. Each ends as a failed
// setup, with the fatal message and status 1, never by a signal; the limits where all goes well
// run on.
TEST_F(ProgramTroubleTest, ASetupThatRunsShortOfAddressSpaceEndsWithTheFatalMessage) {
  for (unsigned spaceMb : {400u, 500u, 600u, 800u, 1000u, 1300u, 1600u, 2000u, 2500u}) {
    SCOPED_TRACE(std::to_string(spaceMb) + " MB");
    SetupEnd end = RunSetup(spaceMb, nullptr, 4000);
    EXPECT_FALSE(end.signalled) << "ended by signal " << end.status << "\n" << end.errors;
    if (end.exited) {
      EXPECT_EQ(end.status, 1) << end.errors;
      EXPECT_NE(end.errors.find("Fatal error: "), std::string::npos) << end.errors;
    }
  }
}

// GLX refuses a context that must go through the X server (which Xvfb does not allow): ZUNO's
// own handler of X errors says so, and the setup fails as any other does.
TEST_F(ProgramTroubleTest, AnXErrorDuringTheWindowSetupEndsWithTheFatalMessage) {
  SetupEnd end = RunSetup(0, "LIBGL_ALWAYS_INDIRECT=1", 10000);
  ASSERT_TRUE(end.exited) << end.errors;
  EXPECT_EQ(end.status, 1);
  EXPECT_NE(end.errors.find("the X server refused a request while the window was set up: BadValue"),
            std::string::npos)
      << end.errors;
  EXPECT_NE(end.errors.find("Fatal error: Could not setup window."), std::string::npos) << end.errors;
}

// After the setup a refused request is said and ZUNO goes on (the X library's own handler ended
// it): here its answer to a drag from a window that has gone meanwhile.
TEST_F(ProgramTroubleTest, ARequestTheXServerRefusesLaterIsSaidAndZunoGoesOn) {
  StartAnimated();
  DragOverFromAGoneWindow(run.window);
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(run.errorPath).find("the X server refused a request: BadWindow") !=
                                     std::string::npos; }, 3000))
      << ReadFile(run.errorPath);
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(PictureKeepsChanging());
}

// The refusal that says another client destroyed ZUNO's window does end it: otherwise ZUNO
// would run on with no window to show or close.
TEST_F(ProgramTroubleTest, AWindowDestroyedByAnotherProgramEndsZunoWithAWord) {
  StartAnimated();
  DestroyWindowOfAnother(run.window);
  EXPECT_EQ(WaitForExit(&run, 3000), 1) << ReadFile(run.errorPath);
  EXPECT_NE(ReadFile(run.errorPath).find("another program destroyed ZUNO's window"), std::string::npos)
      << ReadFile(run.errorPath);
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

// A program that faults or hangs before it has handled a tick gives way to the last good one,
// which goes on drawing; the next save runs the new text all the same.
TEST_F(ProgramTroubleTest, AFaultBeforeTheFirstTickRollsBackToTheProgramBefore) {
  StartAnimated();
  WriteProgram(run, Guest("fault_on_tick.s"));
  ASSERT_TRUE(WaitForLog(run, "rollback = previous program\n", 3000)) << ReadLog(run);
  EXPECT_EQ(LineAfter(ReadLog(run), "fault = SIGSEGV at 0x"), "rollback = previous program");
  EXPECT_TRUE(PictureKeepsChanging());
  EXPECT_EQ(ScreenByteAt(ReadPicture(run.window), 1, 0), 1) << "EventLoads of animate.s: none again";
  EXPECT_NE(ReadFile(run.errorPath).find("back to the last program that ran without a fault"), std::string::npos)
      << ReadFile(run.errorPath);
  ExpectRedAfterSave();
}

TEST_F(ProgramTroubleTest, AHangBeforeTheFirstTickRollsBackAfterTheDeadline) {
  StartAnimated();
  WriteProgram(run, Guest("endless_loop.s"));
  ASSERT_TRUE(WaitForLog(run, "rollback = previous program\n", 6000)) << ReadLog(run);
  EXPECT_EQ(LineAfter(ReadLog(run), "fault = Timeout at 0x"), "rollback = previous program");
  EXPECT_TRUE(PictureKeepsChanging());
}

// Held as ever: with no good program yet, and when the good program itself faults.
TEST_F(ProgramTroubleTest, WithNoGoodProgramYetEventsAreHeld) {
  Start("fault_on_tick.s");
  ASSERT_TRUE(WaitForLog(run, "fault = SIGSEGV", 3000)) << ReadLog(run);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string log = ReadLog(run);
  EXPECT_EQ(CountLines(log, "fault = "), 1) << log;
  EXPECT_EQ(CountLines(log, "rollback = "), 0) << log;
  EXPECT_NE(ReadFile(run.errorPath).find("zuno: events are held until the program loads again.\n"), std::string::npos);
}

TEST_F(ProgramTroubleTest, TheGoodProgramFaultingAfterARollbackIsHeld) {
  StartAnimated();
  WriteProgram(run, Guest("spoil_then_fault.s"));  // sets the byte that makes animate.s fault
  ASSERT_TRUE(WaitUntil([&] { return CountLines(ReadLog(run), "fault = ") == 2; }, 3000)) << ReadLog(run);
  int shown = ShownByte();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string log = ReadLog(run);
  EXPECT_EQ(CountLines(log, "fault = "), 2) << log;
  EXPECT_EQ(CountLines(log, "rollback = "), 1) << log;
  EXPECT_EQ(ShownByte(), shown) << "events still reach a program";
  // Each report quotes its own program's line, though the file now holds the newer text.
  std::string err = ReadFile(run.errorPath);
  size_t newer = err.find("zuno:     9 | mov rdx, qword [0]\n");
  size_t good = err.find("zuno:    14 | mov rax, qword [0]\n");
  EXPECT_NE(newer, std::string::npos) << err;
  EXPECT_NE(good, std::string::npos) << err;
  EXPECT_LT(newer, good) << err;
  ExpectRedAfterSave();
}

}  // namespace
