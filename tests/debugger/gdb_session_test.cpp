// Debian's gdb, in batch mode, attached to a running zuno under Xvfb and driving zuno-run: labels,
// source lines and backtraces of the guest program, saves made while breakpoints are set, and a
// long stop at a breakpoint that is not taken for a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "machine/guest_map.h"
#include "window_harness.h"

namespace {

std::string ProgramText(const char* name) { return ReadFile(std::string(DEBUGGER_PROGRAMS_DIR "/") + name); }

// What `command` prints on both streams.
std::string Output(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

// What gdb prints for `commands`, run in batch mode with `arguments` (-p PID, or --args ...).
std::string RunGdb(const std::string& arguments, const std::vector<std::string>& commands) {
  char script[] = "/tmp/zuno-gdb-XXXXXX";
  int file = mkstemp(script);
  std::string text;
  for (const std::string& command : commands) text += command + "\n";
  EXPECT_EQ(write(file, text.data(), text.size()), ssize_t(text.size()));
  close(file);
  std::string output = Output("timeout 60 gdb -q -nx -batch -x " + std::string(script) + " " + arguments);
  unlink(script);
  return output;
}

// The lines every session with zuno starts with (the watchdog's signal passes silently).
const std::vector<std::string> sessionStart = {"handle SIG36 nostop noprint pass", "set breakpoint pending on",
                                               "set print demangle off"};

std::vector<std::string> Session(std::vector<std::string> commands) {
  commands.insert(commands.begin(), sessionStart.begin(), sessionStart.end());
  return commands;
}

// Guest memory of the running process, as it is (a debugger shows its breakpoints' saved bytes).
std::vector<uint8_t> ReadGuest(pid_t pid, uint64_t address, size_t size) {
  std::vector<uint8_t> bytes(size);
  int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  ssize_t got = memory >= 0 ? pread(memory, bytes.data(), size, off_t(address)) : -1;
  if (memory >= 0) close(memory);
  if (got != ssize_t(size)) bytes.clear();
  return bytes;
}

uint32_t Counter(pid_t pid) {
  std::vector<uint8_t> bytes = ReadGuest(pid, 0x33000, 4);
  return bytes.empty() ? 0 : bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
}

std::vector<uint8_t> Assembled(const std::string& text) {
  std::vector<uint8_t> code(CodeAreaSize);
  uint64_t size = 0;
  EXPECT_EQ(AssembleText(text.c_str(), CodeArea, code.data(), code.size(), size, nullptr, nullptr), nullptr);
  code.resize(size);
  return code;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class GdbSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartXServer()); }
  static void TearDownTestSuite() { StopXServer(); }
  void TearDown() override { StopZuno(&run); }

  void Start(const char* program) { ASSERT_TRUE(StartZuno(ProgramText(program), &run)); }
  std::string Attach(const std::vector<std::string>& commands) {
    return RunGdb("-p " + std::to_string(run.pid), Session(commands));
  }
  // Alive, ticking and with nothing reported a second after the debugger left.
  void ExpectRunningOn() {
    uint32_t before = Counter(run.pid);
    usleep(300000);
    EXPECT_GT(Counter(run.pid), before) << "the program no longer ticks";
    EXPECT_EQ(kill(run.pid, 0), 0);
    std::string log = ReadLog(run), errors = ReadFile(run.errorPath);
    EXPECT_FALSE(Contains(log + errors, "Timeout")) << log << errors;
    EXPECT_FALSE(Contains(log, "fault")) << log;
  }

  ZunoRun run;
};

TEST_F(GdbSession, ABreakpointOnALabelNamesItsLineAndUnwindsIntoTheHost) {
  Start("calls.s");
  std::string out = Attach({"break helper", "continue", "info line *$pc", "info symbol $pc", "x/2i $pc", "bt",
                            "list", "stepi", "info line *$pc", "detach"});
  EXPECT_TRUE(Contains(out, "hit Breakpoint 1, helper () at ")) << out;
  EXPECT_TRUE(Contains(out, "Line 19 of \"")) << out;
  EXPECT_TRUE(Contains(out, "kelp.s\" starts at address 0x34029 <helper>")) << out;
  EXPECT_TRUE(Contains(out, "helper in section .text")) << out;
  EXPECT_TRUE(Contains(out, "<helper+6>:\tinc    %eax")) << out;
  // From helper, through tick's pushed rbx and 40 bytes, to the host code that called the program.
  EXPECT_TRUE(Contains(out, "#1  0x000000000003401d in tick () at ")) << out;
  EXPECT_TRUE(Contains(out, "kelp.s:11\n#2  ")) << out;
  EXPECT_TRUE(Contains(out, "in ZunoEnterGuest ()")) << out;
  EXPECT_TRUE(Contains(out, "20\t        inc eax")) << out;
  EXPECT_TRUE(Contains(out, "Line 20 of \"")) << out;
  ExpectRunningOn();
}

TEST_F(GdbSession, ASaveWithBreakpointsSetPlacesEveryByteAndMovesTheBreakpoints) {
  Start("calls.s");
  std::string renamed = ProgramText("calls_renamed.s");
  std::string programPath = run.programPath;
  std::ofstream(programPath + ".new") << renamed;
  // The save lands while the process is stopped, so it loads with every breakpoint inserted;
  // the new program's tick then stops at the pending breakpoint on its new label.
  std::string out = Attach({"break rare", "break kelp.s:16", "break fresh",
                            "shell mv " + programPath + ".new " + programPath, "continue", "info breakpoints",
                            "info line *$pc", "list fresh", "detach", "info address helper"});
  EXPECT_TRUE(Contains(out, "Breakpoint 3, fresh () at ")) << out;
  EXPECT_TRUE(Contains(out, "No symbol \"helper\"")) << out;
  EXPECT_TRUE(Contains(out, "add eax, 2")) << out << "\nlist must show the text that runs";
  // The label's breakpoint follows the label; the line's stays on its line, in the new code.
  EXPECT_TRUE(Contains(out, "1       breakpoint     keep y   0x0000000000034029 ")) << out;
  EXPECT_TRUE(Contains(out, "2       breakpoint     keep y   0x0000000000034028 ")) << out;
  std::vector<uint8_t> expected = Assembled(renamed);
  EXPECT_EQ(ReadGuest(run.pid, CodeArea, expected.size()), expected) << "a debugger's byte is left in the new code";
  ExpectRunningOn();
}

TEST_F(GdbSession, AStopLongerThanTheDeadlineAtABreakpointIsNoHang) {
  Start("calls.s");
  std::string out = Attach({"break tick", "continue", "shell sleep 4", "delete", "detach"});
  EXPECT_TRUE(Contains(out, "hit Breakpoint 1, tick () at ")) << out;
  ExpectRunningOn();
}

TEST_F(GdbSession, TheInstalledStrippedZunoIsDebuggableToo) {
  std::string stripped = "/tmp/zuno-stripped-" + std::to_string(getpid());
  ASSERT_EQ(system(("strip -o " + stripped + " " + ZUNO_BINARY).c_str()), 0);
  setenv("ZUNO_TEST_BINARY", stripped.c_str(), 1);
  Start("calls.s");
  unsetenv("ZUNO_TEST_BINARY");
  std::string out = Attach({"break helper", "continue", "info line *$pc", "detach"});
  unlink(stripped.c_str());
  EXPECT_TRUE(Contains(out, "hit Breakpoint 1, helper () at ")) << out;
  EXPECT_TRUE(Contains(out, "Line 19 of \"")) << out;
}

// The manual's session: its program, its commands, and every line it shows, in order ("…" stands
// for any text).
struct ManualSession {
  std::string program;
  std::vector<std::string> commands, shown;
};

ManualSession ReadManualSession() {
  std::string manual = ReadFile(ZUNO_SOURCE_DIR "/docs/guest.md");
  ManualSession session;
  std::istringstream lines(manual.substr(manual.find("## Debugging with gdb")));
  std::string line, block;
  bool inside = false, transcript = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      inside = !inside;
      if (inside) block = line.substr(3);
      else if (transcript) break;
      continue;
    }
    if (!inside) continue;
    if (block == "asm" && session.commands.empty()) session.program += line + "\n";
    if (block == "text" && line.rfind("(gdb) ", 0) == 0) {
      session.commands.push_back(line.substr(6));
      transcript = true;
    } else if (block == "text" && transcript && line != "…") {
      session.shown.push_back(line);
    }
  }
  return session;
}

// Whether `line` is `pattern`, each "…" in it standing for any text.
bool Matches(const std::string& line, const std::string& pattern) {
  const std::string any = "…";
  size_t at = 0, from = 0;
  for (size_t gap; (gap = pattern.find(any, from)) != std::string::npos; from = gap + any.size()) {
    std::string part = pattern.substr(from, gap - from);
    if (from == 0 ? line.compare(0, part.size(), part) != 0 : (at = line.find(part, at)) == std::string::npos)
      return false;
    at += part.size();
  }
  std::string last = pattern.substr(from);
  return from == 0 ? line == last : line.size() >= at + last.size() && line.compare(line.size() - last.size(), last.size(), last) == 0;
}

TEST_F(GdbSession, TheManualsSessionShowsWhatItSays) {
  ManualSession manual = ReadManualSession();
  ASSERT_FALSE(manual.program.empty());
  ASSERT_FALSE(manual.commands.empty());
  ASSERT_TRUE(StartZuno(manual.program, &run));
  std::vector<std::string> commands = {"source " ZUNO_SOURCE_DIR "/data/zuno.gdb"};
  commands.insert(commands.end(), manual.commands.begin(), manual.commands.end());
  std::string out = RunGdb("-p " + std::to_string(run.pid), commands);
  std::istringstream printed(out);
  std::string line;
  size_t next = 0;
  while (next < manual.shown.size() && std::getline(printed, line))
    if (Matches(line, manual.shown[next])) next++;
  EXPECT_EQ(next, manual.shown.size()) << "docs/guest.md shows a line gdb did not print: "
                                      << (next < manual.shown.size() ? manual.shown[next] : "") << "\n" << out;
  ExpectRunningOn();
}

// A debugger killed with its breakpoints inserted leaves int3 bytes in the code: with no
// debugger attached, zuno puts the code back and the program runs on, told once.
TEST_F(GdbSession, BreakpointsLeftByADebuggerThatDiedAreUndone) {
  Start("calls.s");
  std::vector<uint8_t> expected = Assembled(ProgramText("calls.s"));
  int memory = open(("/proc/" + std::to_string(run.pid) + "/mem").c_str(), O_RDWR);
  ASSERT_GE(memory, 0);
  const uint8_t breakpoint = 0xcc;
  for (uint64_t at : {0x34029, 0x3402f}) {  // helper's first two instructions, one after the other
    ASSERT_EQ(pwrite(memory, &breakpoint, 1, off_t(at)), 1);
    EXPECT_TRUE(WaitUntil([&] { return ReadGuest(run.pid, CodeArea, expected.size()) == expected; }, 3000));
  }
  close(memory);
  std::string errors = ReadFile(run.errorPath), note = "that a debugger left behind";
  EXPECT_TRUE(Contains(errors, "zuno: the program met a breakpoint at 0x34029 " + note)) << errors;
  EXPECT_EQ(errors.find(note), errors.rfind(note)) << "told once: " << errors;
  ExpectRunningOn();
}

// A debugger killed while ZUNO runs with its breakpoints in (the program's and the one on the
// registration function) leaves nothing that stops the next loads or the program.
TEST_F(GdbSession, ADebuggerKilledWithItsBreakpointsInLeavesZunoWorking) {
  Start("calls.s");
  pid_t gdb = fork();
  if (gdb == 0) {
    std::string pid = std::to_string(run.pid);
    execlp("gdb", "gdb", "-q", "-nx", "-batch", "-ex", "break rare", "-ex", "break helper", "-ex", "disable 2",
           "-ex", "continue", "-p", pid.c_str(), (char*)nullptr);
    _exit(127);
  }
  // Running under gdb: traced by it and out of the stop of the attach (gdb has continued).
  std::string status = "/proc/" + std::to_string(run.pid) + "/status";
  ASSERT_TRUE(WaitUntil([&] {
    std::string text = ReadFile(status);
    return Contains(text, "TracerPid:\t" + std::to_string(gdb)) && !Contains(text, "State:\tt") &&
           !Contains(text, "State:\tT");
  }, 30000)) << ReadFile(status);
  usleep(500000);
  kill(gdb, SIGKILL);
  waitpid(gdb, nullptr, 0);
  std::string renamed = ProgramText("calls_renamed.s");
  WriteProgram(run, renamed);
  // A tracer killed mid-stop may leave the process stopped, not ZUNO's to undo; and a stop it
  // had sent may land only after a first continue (a 15 s wait ran out at load 34): continued
  // whenever it is stopped.
  ASSERT_TRUE(WaitUntil([&] {
    if (Contains(ReadFile(status), "State:\tT")) kill(run.pid, SIGCONT);
    return ReadGuest(run.pid, CodeArea, Assembled(renamed).size()) == Assembled(renamed);
  }, 15000)) << ReadLog(run) << ReadFile(run.errorPath) << ReadFile(status);
  ExpectRunningOn();
}

// Where the function `name` of the zuno executable is in the running process `pid`: the address
// nm gives it in the file, from where the file is mapped.
uint64_t HostFunctionAddress(pid_t pid, const std::string& name) {
  std::istringstream symbols(Output("nm " + ZunoBinary()));
  std::string row;
  uint64_t inFile = 0;
  while (std::getline(symbols, row))  // "VALUE KIND NAME"; undefined ones have no value
    if (row.size() == name.size() + 19 && row.compare(19, std::string::npos, name) == 0)
      inFile = std::stoull(row.substr(0, 16), nullptr, 16);
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  char binary[4096];
  while (std::getline(maps, line)) {
    unsigned long long start, end, offset;
    if (sscanf(line.c_str(), "%llx-%llx %*s %llx %*s %*s %4095s", &start, &end, &offset, binary) == 4 &&
        offset == 0 && std::string(binary).find("zuno") != std::string::npos && inFile)
      return start + inFile;
  }
  return 0;
}

// gdb killed while it holds zuno stopped in a registration (at a breakpoint set on the function
// itself, or at its own in the few milliseconds each registration takes): the SIGTRAP it had
// taken reaches zuno when it dies, and the load goes on.
TEST_F(GdbSession, ADebuggerKilledWhileItHoldsZunoAtARegistrationLeavesZunoWorking) {
  Start("calls.s");
  uint64_t hook = HostFunctionAddress(run.pid, "__jit_debug_register_code");
  ASSERT_NE(hook, 0u);
  std::string gdbLog = run.dataHome + "/gdb.log";
  pid_t gdb = fork();
  if (gdb == 0) {
    std::string pid = std::to_string(run.pid), stop = "break *" + std::to_string(hook);
    // Its output is only read when a wait fails.
    freopen(gdbLog.c_str(), "w", stdout);
    execlp("gdb", "gdb", "-q", "-nx", "-batch", "-ex", "handle SIG36 nostop noprint pass", "-ex", stop.c_str(),
           "-ex", "continue", "-ex", "python import time; time.sleep(60)", "-p", pid.c_str(), (char*)nullptr);
    _exit(127);
  }
  std::string status = "/proc/" + std::to_string(run.pid) + "/status";
  ASSERT_TRUE(WaitUntil([&] {
    std::string text = ReadFile(status);
    return Contains(text, "TracerPid:\t" + std::to_string(gdb)) && !Contains(text, "State:\tt");
  }, 30000)) << ReadFile(status);
  std::string renamed = ProgramText("calls_renamed.s");
  WriteProgram(run, renamed);
  // Stopped at the breakpoint: just past its int3, or back on it once gdb has put its pc back
  // (/proc gives "-1 SP PC" for a thread outside a system call).
  std::ostringstream at, past;
  at << " 0x" << std::hex << hook << "\n";
  past << " 0x" << std::hex << hook + 1 << "\n";
  std::string syscall = "/proc/" + std::to_string(run.pid) + "/syscall";
  ASSERT_TRUE(WaitUntil([&] {
    std::string text = ReadFile(syscall);
    return Contains(text, at.str()) || Contains(text, past.str());
  }, 30000)) << ReadFile(syscall) << ReadFile(gdbLog);
  kill(gdb, SIGKILL);
  waitpid(gdb, nullptr, 0);
  // The threads gdb had stopped may stop the process once it is gone.
  ASSERT_TRUE(WaitUntil([&] {
    if (Contains(ReadFile(status), "State:\tT")) kill(run.pid, SIGCONT);
    return ReadGuest(run.pid, CodeArea, Assembled(renamed).size()) == Assembled(renamed);
  }, 15000)) << ReadLog(run) << ReadFile(run.errorPath) << ReadFile(status);
  EXPECT_TRUE(WaitForLog(run, "size = 63", 5000)) << ReadLog(run);
  ExpectRunningOn();
  EXPECT_FALSE(Contains(ReadFile(run.errorPath), "host fault")) << ReadFile(run.errorPath);
}

// int3 bytes a dead debugger left in zuno's own code (as gdb leaves them in the registration
// function, in the dynamic loader and in the graphics driver's JIT): the host's code is put back
// from its file the first time it meets one, told once, and the load goes on.
TEST_F(GdbSession, BreakpointsADeadDebuggerLeftInZunosOwnCodeArePutBack) {
  Start("calls.s");
  const std::vector<std::string> functions = {"__jit_debug_register_code", "_Z12PlaceProgramRK13PlacedProgram"};
  int memory = open(("/proc/" + std::to_string(run.pid) + "/mem").c_str(), O_RDWR);
  ASSERT_GE(memory, 0);
  std::vector<std::pair<uint64_t, uint8_t>> planted;
  const uint8_t breakpoint = 0xcc;
  for (const std::string& function : functions) {
    uint64_t at = HostFunctionAddress(run.pid, function);
    ASSERT_NE(at, 0u) << function;
    uint8_t original = 0;
    ASSERT_EQ(pread(memory, &original, 1, off_t(at)), 1);
    ASSERT_EQ(pwrite(memory, &breakpoint, 1, off_t(at)), 1);
    planted.push_back({at, original});
  }
  std::string renamed = ProgramText("calls_renamed.s");
  WriteProgram(run, renamed);
  EXPECT_TRUE(WaitForLog(run, "size = 63", 10000)) << ReadLog(run) << ReadFile(run.errorPath);
  // The load describes the program to debuggers after its log line.
  for (auto [at, original] : planted) {
    uint8_t now = 0;
    EXPECT_TRUE(WaitUntil([&] { return pread(memory, &now, 1, off_t(at)) == 1 && now == original; }, 10000))
        << "at 0x" << std::hex << at << ": " << int(now);
  }
  close(memory);
  std::string errors = ReadFile(run.errorPath), note = "that a debugger left behind";
  EXPECT_TRUE(Contains(errors, "zuno: ZUNO's own code met a breakpoint at 0x")) << errors;
  EXPECT_EQ(errors.find(note), errors.rfind(note)) << "told once: " << errors;
  EXPECT_FALSE(Contains(errors, "host fault")) << errors;
  ExpectRunningOn();
}

TEST(GdbHeadless, ZunoRunStopsAtAPendingBreakpoint) {
  std::string out = RunGdb(std::string("--args ") + ZUNO_RUN_BINARY + " --ticks 3 " DEBUGGER_PROGRAMS_DIR "/calls.s",
                           Session({"break helper", "run", "info line *$pc", "bt 2", "kill"}));
  EXPECT_TRUE(Contains(out, "Breakpoint 1, helper () at ")) << out;
  EXPECT_TRUE(Contains(out, "Line 19 of \"")) << out;
  EXPECT_TRUE(Contains(out, "calls.s\"")) << out;
  EXPECT_TRUE(Contains(out, "in tick () at ")) << out;
}

}  // namespace

namespace {

// LLDB reads the same objects once its loader for them is on; its name breakpoints land one
// line row past the label.
TEST(LldbHeadless, ZunoRunStopsInTheProgramWithItsLines) {
  if (system("command -v lldb >/dev/null") != 0) GTEST_SKIP() << "lldb is not installed";
  std::string out = Output("timeout 60 lldb -b -o 'settings set plugin.jit-loader.gdb.enable on' -o 'breakpoint set -n helper' "
                           "-o run -o bt -o 'image lookup -v -a 0x34029' -o kill -- " ZUNO_RUN_BINARY
                           " --ticks 3 " DEBUGGER_PROGRAMS_DIR "/calls.s");
  EXPECT_TRUE(Contains(out, "`helper at calls.s:20")) << out;
  EXPECT_TRUE(Contains(out, "`tick at calls.s:11")) << out;
  EXPECT_TRUE(Contains(out, "calls.s:19")) << out;
  EXPECT_TRUE(Contains(out, "name=\"helper\"")) << out;
}

// What the listing says of a program: the lines that produced code, and the labels ("34020  Tick").
void ReadListing(const std::string& listing, std::vector<int>* codeLines, std::vector<std::string>* labels) {
  std::istringstream rows(listing);
  std::string row;
  bool inLabels = false;
  while (std::getline(rows, row)) {
    if (row == "labels:") inLabels = true;
    else if (inLabels && row.size() > 9 && row.compare(0, 2, "  ") == 0) labels->push_back(row.substr(2));
    else if (!inLabels && row.size() > 14 && row[4] != ' ' && row[11] != ' ') codeLines->push_back(std::stoi(row.substr(0, 5)));
  }
}

class ObjectFile : public ::testing::TestWithParam<const char*> {};

// objdump shows every label of each example and the source line of every line that made code,
// as the listing has them.
TEST_P(ObjectFile, ObjdumpShowsTheListingsLabelsAndLines) {
  std::string source = std::string(EXAMPLES_DIR "/") + GetParam();
  std::string object = "/tmp/zuno-object-" + std::to_string(getpid()) + ".o";
  std::vector<int> codeLines;
  std::vector<std::string> labels;
  ReadListing(Output(std::string(ZUNO_AS_BINARY) + " --list " + source), &codeLines, &labels);
  ASSERT_FALSE(codeLines.empty());
  ASSERT_EQ(Output(std::string(ZUNO_AS_BINARY) + " --quiet --elf -o " + object + " " + source),
            Output(std::string(ZUNO_AS_BINARY) + " --quiet " + source));
  std::string dump = Output("objdump -d -l " + object);
  unlink(object.c_str());
  // One heading per address, named by one of the labels there.
  for (size_t i = 0; i < labels.size(); i++) {
    std::string address = labels[i].substr(0, 5), heading = "00000000000" + address + " <";
    if (i > 0 && labels[i - 1].compare(0, 5, address) == 0) continue;
    bool named = false;
    for (size_t j = i; j < labels.size() && labels[j].compare(0, 5, address) == 0; j++)
      named |= Contains(dump, heading + labels[j].substr(7) + ">:\n");
    EXPECT_TRUE(named) << labels[i] << "\n" << dump;
  }
  for (int line : codeLines)
    EXPECT_TRUE(Contains(dump, std::string(GetParam()) + ":" + std::to_string(line) + "\n")) << "line " << line;
}

INSTANTIATE_TEST_SUITE_P(Examples, ObjectFile,
                         ::testing::Values("bounce.s", "colours.s", "fullscreen.s", "hello.s", "keys.s", "paint.s",
                                           "zoom.s"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
