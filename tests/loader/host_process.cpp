// The host's log read back, as both hosts' tests see it.
#include "host_process.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "file_steps.h"

// Creates the log folder at once because the started host's output files are opened inside it, and
// O_CREAT makes files but not folders. The data folders are only named here; a test that needs
// them before the start makes them itself, as StartWithProgram does.
HostProcess PrepareHost() {
  HostProcess host;
  host.root = MakeTempFolder("zuno-host");
  host.dataHome = host.root + "/data";
  host.folder = host.dataHome + "/zuno";
  host.file = host.folder + "/kelp.s";
  std::filesystem::create_directory(std::filesystem::path(host.root) / "log");
  return host;
}

std::string HostErrors(const HostProcess& host) { return ReadFile(host.root + "/log/err"); }

// Feeds one log line into a small state machine; `inText` and `textLines` carry the state from
// line to line. For example, a separator, "ret", a separator and "size = 1" yield one load with
// text "ret" and result "size = 1".
static void NoteLine(const std::string& line, bool* inText, std::vector<std::string>* textLines,
                     HostLog* log) {
  const std::string separator = "============";
  HostLoad* load = log->loads.empty() ? nullptr : &log->loads.back();
  // A load is open from its first separator until its result line; only then do EventLoad, fault
  // and result lines belong to it.
  bool loadOpen = load && load->result.empty();
  if (line == "waiting") {
    log->waiting++;
  } else if (*inText && line == separator) {
    *inText = false;
    // Newlines go between the lines only, so "a" and "b" become "a\nb" with none at the end.
    // `load` cannot be null here, since `inText` is set only after a load was added.
    std::string text;
    for (size_t i = 0; i < textLines->size(); i++) text += (i ? "\n" : "") + (*textLines)[i];
    load->text = text;
  } else if (*inText) {
    textLines->push_back(line);
  } else if (!loadOpen && line == separator) {
    log->loads.push_back({});
    // Goes through back() because `load` was taken before the push_back, which may move the
    // elements.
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
    // A non-empty result closes the load, so the next separator starts a new one.
    load->result = line;
    load->waitingBeforeResult = log->waiting;
  } else {
    log->strayLines.push_back(line);
  }
}

// Parses the whole log afresh on each call, so a poll depends on nothing kept from the one before.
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
  // The steady clock keeps the timeout right even if the system time is changed meanwhile.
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
    // Compares the raw text, so even an unfinished line, which ReadHostLog leaves out, restarts
    // the quiet period.
    if (current != seen) {
      seen = current;
      lastChange = now;
    }
    HostLog log = ReadHostLog(host);
    bool finished = !log.loads.empty() && !log.loads.back().result.empty();
    // With the default 400 ms, a log last seen to change at 1000 ms is returned at 1400 ms at the
    // earliest, and only if its last load has a result.
    if (finished && now - lastChange >= std::chrono::milliseconds(quietMs)) return log;
    if (now - start >= std::chrono::milliseconds(timeoutMs)) {
      // Records a failure without ending the test; the caller still gets the log as it stands.
      ADD_FAILURE() << "the host did not settle; its log:\n" << current;
      return log;
    }
  }
}

void ExpectWatcherOrder(const HostLog& log) {
  ASSERT_FALSE(log.loads.empty());
  EXPECT_EQ(log.waiting, (int)log.loads.size()) << "one \"waiting\" at start and after each reload";
  // Starts at 1 because load 0 is the initial one. With three loads in all, reload 2 must have two
  // "waiting" lines before its first separator and still two before its result; the third follows
  // the result.
  for (size_t i = 1; i < log.loads.size(); i++) {
    const HostLoad& load = log.loads[i];
    SCOPED_TRACE("reload " + std::to_string(i));
    EXPECT_EQ(load.waitingBefore, (int)i);
    EXPECT_EQ(load.waitingBeforeResult, (int)i) << "\"waiting\" came before the reload returned";
  }
  for (const HostLoad& load : log.loads) {
    EXPECT_FALSE(load.result.empty());
    // A size means that the program was assembled, so its EventLoad must have returned; after an
    // error it must not even have begun.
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
