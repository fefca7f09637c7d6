// The log queue: whole lines of both streams in the order they were completed, a byte bound, and
// one writer thread that alone waits for the readers.
#include "platform/log_queue.h"

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/stream_write.h"

namespace {
struct LogLine {
  LogStream stream;
  std::string text;
};
}  // namespace

// Room for a few whole reload logs of the largest program text, on top of what the pipe holds.
constexpr size_t LogQueueCapacity = 64 * 1024;

// Made once and never destroyed: an exit() while the writer waits on a condition would otherwise
// wait for ever in its destructor.
static std::mutex& logMutex = *new std::mutex;
static std::condition_variable& logQueued = *new std::condition_variable;   // the writer waits here
static std::condition_variable& logWritten = *new std::condition_variable;  // FlushLog waits here
static std::deque<LogLine>& logLines = *new std::deque<LogLine>;  // the front one is being written
static size_t logQueuedBytes;
static std::string (&partialLines)[2] = *new std::string[1][2];  // per stream, the text after its last line end
static unsigned long long linesLost;
static bool writerStarted;

// With the lock held: the count of lost lines goes out before anything that comes after them.
static void QueueLossNote() {
  if (!linesLost) return;
  char note[160];
  int length = std::snprintf(note, sizeof note,
                             "zuno: %llu log line%s lost: the log was not read while the queue was full\n",
                             linesLost, linesLost == 1 ? " was" : "s were");
  logLines.push_back({LogErr, std::string(note, (size_t)length)});
  logQueuedBytes += (size_t)length;
  linesLost = 0;
}

// With the lock held: one whole line (or a partial one at the end) on its way out.
static void PassOn(LogStream stream, std::string line) {
  if (!writerStarted) {
    std::FILE* file = stream == LogOut ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
    return;
  }
  if (logQueuedBytes + line.size() > LogQueueCapacity) {
    ++linesLost;
    return;
  }
  QueueLossNote();
  logQueuedBytes += line.size();
  logLines.push_back({stream, std::move(line)});
  logQueued.notify_one();
}

void WriteLog(LogStream stream, const char* text, size_t size) {
  std::lock_guard<std::mutex> lock(logMutex);
  std::string& partial = partialLines[stream];
  partial.append(text, size);
  size_t start = 0;
  for (size_t end; (end = partial.find('\n', start)) != std::string::npos; start = end + 1)
    PassOn(stream, partial.substr(start, end + 1 - start));
  partial.erase(0, start);
  // A "line" that never ends would hold memory without bound: it goes out as it is.
  if (partial.size() > LogQueueCapacity) {
    PassOn(stream, std::move(partial));
    partial.clear();
  }
}

// The lines at the front that go to the same stream, in one piece: one write call for a whole
// reload log instead of one a line (a system call costs most under Wine).
static size_t TakeFrontRun(std::string* run) {
  run->clear();
  size_t count = 0;
  LogStream stream = logLines.front().stream;
  for (const LogLine& line : logLines) {
    if (line.stream != stream || (count && run->size() + line.text.size() > LogQueueCapacity)) break;
    run->append(line.text);
    ++count;
  }
  return count;
}

static void WriteLogLines() {
  std::string run;
  std::unique_lock<std::mutex> lock(logMutex);
  for (;;) {
    logQueued.wait(lock, [] { return !logLines.empty(); });
    // The lines stay queued (and counted) while they are written: only the writer pops.
    LogStream stream = logLines.front().stream;
    size_t count = TakeFrontRun(&run);
    lock.unlock();
    WriteStandardStream(stream, run.data(), run.size());
    lock.lock();
    for (size_t i = 0; i < count; ++i) {
      logQueuedBytes -= logLines.front().text.size();
      logLines.pop_front();
    }
    if (logLines.empty()) {
      QueueLossNote();  // the reader is back and nothing else is coming
      if (logLines.empty()) logWritten.notify_all();
    }
  }
}

void StartLogWriter() {
  std::lock_guard<std::mutex> lock(logMutex);
  if (writerStarted) return;
  std::fflush(stdout);
  std::fflush(stderr);
  std::thread(WriteLogLines).detach();
  writerStarted = true;
}

bool FlushLog(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(logMutex);
  for (LogStream stream : {LogOut, LogErr}) {
    if (!partialLines[stream].empty()) PassOn(stream, std::move(partialLines[stream]));
    partialLines[stream].clear();
  }
  if (!writerStarted) return true;
  return logWritten.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [] { return logLines.empty() && !linesLost; });
}

static void PrintTo(LogStream stream, const char* format, va_list arguments) {
  char buffer[1024];
  va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  if (length < 0) {
    va_end(again);
    return;
  }
  if ((size_t)length < sizeof buffer) {
    WriteLog(stream, buffer, (size_t)length);
  } else {
    std::string text((size_t)length + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    WriteLog(stream, text.data(), (size_t)length);
  }
  va_end(again);
}

void LogPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintTo(LogOut, format, arguments);
  va_end(arguments);
}

void ErrorPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintTo(LogErr, format, arguments);
  va_end(arguments);
}
