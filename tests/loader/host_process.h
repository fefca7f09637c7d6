// Runs the window-less test host in a real temporary folder and reads its log back.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// One load as the reload log shows it.
struct HostLoad {
  std::string text;
  std::string result;            // "size = N" or "err = NAME"; empty while the load runs
  int waitingBefore = 0;         // "waiting" lines printed before its first separator
  int waitingBeforeResult = 0;   // ... and before its result line
  bool eventLoadBegan = false;
  bool eventLoadEnded = false;
  int faults = 0;  // the machine's "fault = ..." lines: a partly saved text may run badly
};

struct HostLog {
  std::vector<HostLoad> loads;
  int waiting = 0;
  std::vector<std::string> strayLines;
};

struct HostProcess {
  pid_t pid = -1;
  void* handle = nullptr;  // the process's handle, where the host has one (Windows)
  std::string root;      // temporary folder of this run
  std::string dataHome;  // root + "/data", given as XDG_DATA_HOME unless the test says otherwise
  std::string folder;    // dataHome + "/zuno"
  std::string file;      // folder + "/kelp.s"
};

// A host process layout in a new temporary folder; nothing runs yet.
HostProcess PrepareHost();
// Starts it with exactly `environment` ("NAME=value"); XDG_DATA_HOME=dataHome when empty.
void StartHost(HostProcess& host, std::vector<std::string> environment = {});
void StopHost(HostProcess& host);  // kills it and removes its folder
bool HostRunning(const HostProcess& host);

HostLog ReadHostLog(const HostProcess& host);
std::string HostErrors(const HostProcess& host);  // its standard error so far

// Polls the log until `done` holds; false after `timeoutMs`.
bool WaitForLog(const HostProcess& host, const std::function<bool(const HostLog&)>& done,
                int timeoutMs = 10000);
// Waits until the last load has finished and nothing more was written for `quietMs`.
HostLog WaitUntilSettled(const HostProcess& host, int quietMs = 400, int timeoutMs = 20000);

// The watcher's order: "waiting" once at start and once after each reload, only after the
// reload's EventLoad and result line; no load without a result.
void ExpectWatcherOrder(const HostLog& log);
