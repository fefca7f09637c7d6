/*
 * Brings a test host to a known state and changes its program while it runs. StartWithProgram
 * writes the file before the start and waits for the log to settle. Later changes go through
 * MoveInto, and the log queries tell which load picked them up.
 */
#include "host_steps.h"

#include <stdio.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "file_steps.h"

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool HasLoadOf(const HostLog& log, const std::string& text, size_t after) {
  for (size_t i = after; i < log.loads.size(); i++)
    if (log.loads[i].text == text && !log.loads[i].result.empty()) return true;
  return false;
}

bool ReloadRunning(const HostLog& log, size_t index) {
  return log.loads.size() > index && log.loads[index].eventLoadBegan;
}

void StartWithProgram(HostProcess& host, const std::string& program,
                      std::vector<std::string> environment) {
  mkdir(host.dataHome.c_str(), 0700);
  mkdir(host.folder.c_str(), 0700);
  WriteFile(host.file, program);
  StartHost(host, environment);
  WaitUntilSettled(host);
}

std::string StartWithTheNextReloadHeld(HostProcess& host, const std::string& next) {
  std::string hold = host.root + "/hold";
  StartWithProgram(host, "ret\n", {"XDG_DATA_HOME=" + host.dataHome, "LOADER_TEST_EVENT_LOAD_HOLD=" + hold});
  // Created only once the first load has settled, so that just the reload is held.
  WriteFile(hold, "");
  MoveInto(host, next);
  // Index 0 is the load at start, so 1 is the first reload.
  EXPECT_TRUE(WaitForLog(host, [](const HostLog& log) { return ReloadRunning(log, 1); }));
  return hold;
}

void MoveInto(const HostProcess& host, const std::string& text) {
  // Staged outside the program's folder, so writing it causes no change there.
  WriteFile(host.root + "/staged", text);
  ASSERT_TRUE(MoveOver(host.root + "/staged", host.file));
}
