#include "host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "temp_folder.h"

HostProcess PrepareHost() {
  HostProcess host;
  host.root = MakeTempFolder();
  host.dataHome = host.root + "/data";
  host.folder = host.dataHome + "/zuno";
  host.file = host.folder + "/kelp.s";
  mkdir((host.root + "/log").c_str(), 0700);
  return host;
}

static void RunHostInChild(const HostProcess& host, const std::vector<std::string>& environment) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int out = open((host.root + "/log/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open((host.root + "/log/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(LOADER_TEST_HOST), nullptr};
  execve(LOADER_TEST_HOST, argv, envp.data());
  _exit(127);
}

void StartHost(HostProcess& host, std::vector<std::string> environment) {
  if (environment.empty()) environment.push_back("XDG_DATA_HOME=" + host.dataHome);
  pid_t pid = fork();
  if (pid == 0) RunHostInChild(host, environment);
  host.pid = pid;
}

bool HostRunning(const HostProcess& host) {
  int status;
  return host.pid > 0 && waitpid(host.pid, &status, WNOHANG) == 0;
}

void StopHost(HostProcess& host) {
  if (host.pid > 0) {
    kill(host.pid, SIGKILL);
    waitpid(host.pid, nullptr, 0);
    host.pid = -1;
  }
  if (!host.root.empty()) RemoveTree(host.root);
}

std::string HostErrors(const HostProcess& host) { return ReadFile(host.root + "/log/err"); }

static void NoteLine(const std::string& line, bool* inText, std::vector<std::string>* textLines,
                     HostLog* log) {
  const std::string separator = "============";
  HostLoad* load = log->loads.empty() ? nullptr : &log->loads.back();
  bool loadOpen = load && load->result.empty();
  if (line == "waiting") {
    log->waiting++;
  } else if (*inText && line == separator) {
    *inText = false;
    std::string text;
    for (size_t i = 0; i < textLines->size(); i++) text += (i ? "\n" : "") + (*textLines)[i];
    load->text = text;
  } else if (*inText) {
    textLines->push_back(line);
  } else if (!loadOpen && line == separator) {
    log->loads.push_back({});
    log->loads.back().waitingBefore = log->waiting;
    *inText = true;
    textLines->clear();
  } else if (loadOpen && line == "EventLoad begin") {
    load->eventLoadBegan = true;
  } else if (loadOpen && line == "EventLoad end") {
    load->eventLoadEnded = true;
  } else if (loadOpen && line.rfind("fault = ", 0) == 0) {
    load->faults++;
  } else if (loadOpen && (line.rfind("size = ", 0) == 0 || line.rfind("err = ", 0) == 0)) {
    load->result = line;
    load->waitingBeforeResult = log->waiting;
  } else {
    log->strayLines.push_back(line);
  }
}

HostLog ReadHostLog(const HostProcess& host) {
  std::string all = ReadFile(host.root + "/log/out");
  HostLog log;
  bool inText = false;
  std::vector<std::string> textLines;
  size_t start = 0;
  // Only whole lines: the host may be writing the last one right now.
  for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
    NoteLine(all.substr(start, end - start), &inText, &textLines, &log);
  return log;
}

bool WaitForLog(const HostProcess& host, const std::function<bool(const HostLog&)>& done,
                int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done(ReadHostLog(host))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

HostLog WaitUntilSettled(const HostProcess& host, int quietMs, int timeoutMs) {
  auto start = std::chrono::steady_clock::now();
  auto lastChange = start;
  std::string seen = ReadFile(host.root + "/log/out");
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto now = std::chrono::steady_clock::now();
    std::string current = ReadFile(host.root + "/log/out");
    if (current != seen) {
      seen = current;
      lastChange = now;
    }
    HostLog log = ReadHostLog(host);
    bool finished = !log.loads.empty() && !log.loads.back().result.empty();
    if (finished && now - lastChange >= std::chrono::milliseconds(quietMs)) return log;
    if (now - start >= std::chrono::milliseconds(timeoutMs)) {
      ADD_FAILURE() << "the host did not settle; its log:\n" << current;
      return log;
    }
  }
}

void ExpectWatcherOrder(const HostLog& log) {
  ASSERT_FALSE(log.loads.empty());
  EXPECT_EQ(log.waiting, (int)log.loads.size()) << "one \"waiting\" at start and after each reload";
  for (size_t i = 1; i < log.loads.size(); i++) {
    const HostLoad& load = log.loads[i];
    SCOPED_TRACE("reload " + std::to_string(i));
    EXPECT_EQ(load.waitingBefore, (int)i);
    EXPECT_EQ(load.waitingBeforeResult, (int)i) << "\"waiting\" came before the reload returned";
  }
  for (const HostLoad& load : log.loads) {
    EXPECT_FALSE(load.result.empty());
    if (load.result.rfind("size = ", 0) == 0) {
      EXPECT_TRUE(load.eventLoadEnded);
    } else {
      EXPECT_FALSE(load.eventLoadBegan) << "EventLoad after a failed assembly";
    }
  }
  std::string stray;
  for (const std::string& line : log.strayLines) stray += line + "\n";
  EXPECT_EQ(stray, "") << "lines that are not part of the log";
}
