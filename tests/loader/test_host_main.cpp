// ZUNO without a window, for the watcher tests: the real program file, watcher, loading and SDL
// event queue, and a main loop that only pumps. EventLoad is wrapped in two log lines, and
// LOADER_TEST_EVENT_LOAD_MS makes it slow, so tests can act while a reload runs, and
// LOADER_TEST_RELOAD_DELAY_MS holds each reload back before it reads the file.
// LOADER_TEST_EVENT_LOAD_HOLD names a file: EventLoad waits while it exists, so that a test acts
// during a reload for exactly as long as it needs and no longer.
// LOADER_TEST_TICKS runs the window's main loop, ticks and all, and says on stderr each time the
// gap between two ticks is longer than before. LOADER_TEST_REPORT_STALLS says on stderr when a
// pass of the main loop took long.
// LOADER_TEST_PROGRAM_FILE names the program file outright, for a host whose data folder a test
// cannot move (Windows' roaming folder); it is watched as found, nothing is created.
// LOADER_TEST_NAMED_FILE names it as `zuno FILE` does (exit status 2 when it is refused), and
// LOADER_TEST_TRUST=1 stands for --trust.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "loader/load_program.h"
#include "loader/program_file.h"
#include "loader/program_trust.h"
#include "loader/reload.h"
#include "loader/watcher.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/log_queue.h"
#include "platform/messages.h"
#include "platform/process.h"

static EventEntry realEventLoad;
static int eventLoadMs;
static const char* eventLoadHold;
static int reloadDelayMs;

// Through the log's own queue, so that these lines keep their place among the watcher's. The
// load's lines, held until the load is over, go out first: the tests watch for this one.
static void SlowEventLoad(uint32_t a, uint32_t b) {
  ReleaseLog(LogOut);
  LogPrint("EventLoad begin\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(eventLoadMs));
  std::error_code ignored;
  while (eventLoadHold && std::filesystem::exists(eventLoadHold, ignored))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  realEventLoad(a, b);
  LogPrint("EventLoad end\n");
}

static EventEntry realEventTick;
static uint64_t lastTickAt, longestTickGap;

// Says each time the gap between two ticks is longer than every one before.
static void MeteredEventTick(uint32_t a, uint32_t b) {
  uint64_t now = ClockNanoseconds();
  if (lastTickAt && now - lastTickAt > longestTickGap) {
    longestTickGap = now - lastTickAt;
    ErrorPrint("loader_test_host: longest gap between ticks %llu ms\n",
               (unsigned long long)(longestTickGap / 1000000));
  }
  lastTickAt = now;
  realEventTick(a, b);
}

static void HoldReloadBack() { std::this_thread::sleep_for(std::chrono::milliseconds(reloadDelayMs)); }

static void HostWindowProc(const Message& message) {
  if (message.kind == MsgProgramChanged) HandleProgramChanged();
}

static void OpenGivenProgramFile(const char* path) {
  programFilePath = path;
  StartProgramWatcher(programFilePath);
}

int main() {
  SetStandardStreamsBinary();
  if (const char* ms = std::getenv("LOADER_TEST_EVENT_LOAD_MS")) eventLoadMs = std::atoi(ms);
  if (const char* ms = std::getenv("LOADER_TEST_RELOAD_DELAY_MS")) reloadDelayMs = std::atoi(ms);
  eventLoadHold = std::getenv("LOADER_TEST_EVENT_LOAD_HOLD");
  if (reloadDelayMs > 0) beforeReloadRead = HoldReloadBack;
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  realEventLoad = GuestEventThunks[SlotLoad];
  GuestEventThunks[SlotLoad] = SlowEventLoad;
  InitMessageQueue();
  SetWindowProc(HostWindowProc);
  programTrustForced = std::getenv("LOADER_TEST_TRUST") != nullptr;
  const char* named = std::getenv("LOADER_TEST_NAMED_FILE");
  if (named && !NameProgramFile(named)) return 2;
  if (const char* path = std::getenv("LOADER_TEST_PROGRAM_FILE")) OpenGivenProgramFile(path);
  else OpenProgramFile();
  if (std::getenv("LOADER_TEST_TICKS")) {
    realEventTick = GuestEventThunks[SlotTick];
    GuestEventThunks[SlotTick] = MeteredEventTick;
  }
  LoadProgram(programFilePath);
  if (realEventTick) RunMainLoop();
  bool reportStalls = std::getenv("LOADER_TEST_REPORT_STALLS") != nullptr;
  uint64_t lastPass = ClockNanoseconds();
  for (;;) {
    WaitMessage(ClockNanoseconds(), 50000000);  // 50 ms
    if (!PumpMessages()) return 0;
    uint64_t now = ClockNanoseconds();
    if (reportStalls && now - lastPass > 400000000)
      ErrorPrint("loader_test_host: the main loop stood still for %llu ms\n",
                 (unsigned long long)((now - lastPass) / 1000000));
    lastPass = now;
  }
}
