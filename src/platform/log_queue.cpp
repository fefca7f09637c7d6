// The log queue: whole lines of each stream in the order they were completed, a byte bound per
// stream, and a writer thread per stream that alone waits for its reader, so that a stream
// nobody reads never holds back or costs the other its lines. Where both streams lead to one
// place (`2>&1`, one terminal), one queue and one writer carry both, in one order. While a writer
// has nothing queued, the printing thread itself writes what the reader has room for, where the
// stream can take it without waiting (a pipe): a reload's log then needs no second thread.
#include "platform/log_queue.h"

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/stream_write.h"
#include "platform/threads.h"

namespace {
struct LogLine {
  LogStream stream;
  std::string text;
};

// One writer thread and what waits for it.
struct LogLane {
  std::condition_variable queued;  // the writer waits here for lines
  std::deque<LogLine> lines;       // the line at the front is being written
  size_t bytes = 0;
};

struct LogState {
  std::mutex mutex;
  std::condition_variable written;  // FlushLog waits here for the writers
  LogLane lanes[2];
  int laneOf[2] = {LogOut, LogErr};  // each stream's lane
  std::string partial[2];            // per stream, the text after its last line end
  unsigned long long lost[2] = {};   // per stream, lines dropped while its lane was full
  unsigned long long failed[2] = {};  // per stream, lines whose write failed, not yet said
  bool held[2] = {};                  // per stream, whole lines wait in heldLines (HoldLog)
  std::string heldLines[2];
  bool writerStarted = false;
};
}  // namespace

// Room for a few whole reload logs of the largest program text, on top of what the pipe holds.
constexpr size_t LogQueueCapacity = 64 * 1024;

// Made once and never destroyed: an exit() while a writer waits on a condition would otherwise
// wait for ever in its destructor.
static LogState& logState = *new LogState;

static LogLane& LaneOf(LogStream stream) { return logState.lanes[logState.laneOf[stream]]; }

// With the lock held: a note of the host's own, on standard error, over the bound if need be.
static void QueueNote(const char* note, int length) {
  if (length <= 0) return;
  LogLane& lane = LaneOf(LogErr);
  lane.lines.push_back({LogErr, std::string(note, (size_t)length)});
  lane.bytes += (size_t)length;
  lane.queued.notify_one();
}

// With the lock held: the count of the stream's lost lines, once its lane has emptied (the reader
// is back and has every line that did not get lost) or the process ends.
static void QueueLossNote(LogStream stream) {
  unsigned long long& lost = logState.lost[stream];
  if (!lost) return;
  char note[200];
  int length = stream == LogOut
      ? std::snprintf(note, sizeof note, "zuno: %llu log line%s lost: the log was not read while the queue was full\n",
                      lost, lost == 1 ? " was" : "s were")
      : std::snprintf(note, sizeof note,
                      "zuno: %llu line%s of standard error %s lost: it was not read while the queue was full\n",
                      lost, lost == 1 ? "" : "s", lost == 1 ? "was" : "were");
  lost = 0;
  QueueNote(note, length);
}

// With the lock held: standard output's lines that could not be written, said on standard error
// (standard error's own have nowhere to be said).
static void QueueFailureNote() {
  unsigned long long& failed = logState.failed[LogOut];
  if (!failed) return;
  char note[200];
  int length = std::snprintf(note, sizeof note, "zuno: %llu log line%s could not be written: %s\n", failed,
                             failed == 1 ? "" : "s", LastStreamWriteFailure());
  failed = 0;
  QueueNote(note, length);
}

// With the lock held: one whole line (or a partial one at the end) on its way out.
static void PassOn(LogStream stream, std::string line) {
  if (!logState.writerStarted) {
    std::FILE* file = stream == LogOut ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
    return;
  }
  LogLane& lane = LaneOf(stream);
  // Nothing queued ahead (so its writer is idle) and the stream working: what the reader has room
  // for goes out from here, without the writer's wake-up in between; only the rest is queued.
  if (lane.lines.empty() && !logState.failed[stream]) {
    size_t written = WriteStandardStreamAtOnce(stream, line.data(), line.size());
    if (written == line.size()) return;
    line.erase(0, written);
  }
  if (lane.bytes + line.size() > LogQueueCapacity) {
    ++logState.lost[stream];
    return;
  }
  lane.bytes += line.size();
  lane.lines.push_back({stream, std::move(line)});
  lane.queued.notify_one();
}

// With the lock held: the whole lines at the start of `text` (up to `whole`) in one piece when
// they fit (a reload log is hundreds of lines); line by line when the queue is that full, so
// that only the lines without room are lost. They leave `text`.
static void PassOnLines(LogStream stream, std::string& text, size_t whole) {
  size_t start = 0;
  if (whole > 0 && (!logState.writerStarted || LaneOf(stream).bytes + whole <= LogQueueCapacity)) {
    bool all = whole == text.size();
    PassOn(stream, all ? std::move(text) : text.substr(0, whole));
    if (all) text.clear();
    else start = whole;
  }
  for (size_t end; start < whole && (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    PassOn(stream, text.substr(start, end + 1 - start));
  text.erase(0, start);
}

// With the lock held: what `stream` holds, on its way.
static void ReleaseHeld(LogStream stream) {
  std::string& lines = logState.heldLines[stream];
  if (!lines.empty()) PassOnLines(stream, lines, lines.size());
}

void WriteLog(LogStream stream, const char* text, size_t size) {
  std::lock_guard<std::mutex> lock(logState.mutex);
  // A line never overtakes what the other stream holds for the same place.
  LogStream other = stream == LogOut ? LogErr : LogOut;
  if (logState.laneOf[other] == logState.laneOf[stream]) ReleaseHeld(other);
  std::string& partial = logState.partial[stream];
  partial.append(text, size);
  size_t whole = partial.rfind('\n') + 1;  // 0 without a line end
  if (logState.held[stream]) {
    logState.heldLines[stream].append(partial, 0, whole);
    partial.erase(0, whole);
    if (logState.heldLines[stream].size() > LogQueueCapacity) ReleaseHeld(stream);  // held, not hoarded
  } else {
    PassOnLines(stream, partial, whole);
  }
  // A "line" that never ends would hold memory without bound: it goes out as it is.
  if (partial.size() > LogQueueCapacity) {
    ReleaseHeld(stream);
    PassOn(stream, std::move(partial));
    partial.clear();
  }
}

void HoldLog(LogStream stream) {
  std::lock_guard<std::mutex> lock(logState.mutex);
  logState.held[stream] = true;
}

void ReleaseLog(LogStream stream) {
  std::lock_guard<std::mutex> lock(logState.mutex);
  logState.held[stream] = false;
  ReleaseHeld(stream);
}

// The lines at the front that go to the same stream, in one piece: one write call for a whole
// reload log instead of one a line (a system call costs most under Wine).
static size_t TakeFrontRun(const LogLane& lane, std::string* run) {
  run->clear();
  size_t count = 0;
  LogStream stream = lane.lines.front().stream;
  for (const LogLine& line : lane.lines) {
    if (line.stream != stream || (count && run->size() + line.text.size() > LogQueueCapacity)) break;
    run->append(line.text);
    ++count;
  }
  return count;
}

static bool AllWritten() {
  return logState.lanes[0].lines.empty() && logState.lanes[1].lines.empty() && !logState.lost[0] &&
         !logState.lost[1];
}

static void WriteLogLines(int laneIndex) {
  LogLane& lane = logState.lanes[laneIndex];
  std::string run;
  std::unique_lock<std::mutex> lock(logState.mutex);
  for (;;) {
    lane.queued.wait(lock, [&] { return !lane.lines.empty(); });
    // The lines stay queued (and counted) while they are written: only the writer pops.
    LogStream stream = lane.lines.front().stream;
    size_t count = TakeFrontRun(lane, &run);
    lock.unlock();
    bool done = WriteStandardStream(stream, run.data(), run.size());
    lock.lock();
    if (!done) logState.failed[stream] += count;
    if (done && stream == LogOut) QueueFailureNote();  // the stream works again: say what it cost
    for (size_t i = 0; i < count; ++i) {
      lane.bytes -= lane.lines.front().text.size();
      lane.lines.pop_front();
    }
    if (lane.lines.empty()) {
      // The reader is back and nothing else is coming.
      for (LogStream each : {LogOut, LogErr})
        if (logState.laneOf[each] == laneIndex) QueueLossNote(each);
      if (AllWritten()) logState.written.notify_all();
    }
  }
}

void StartLogWriter() {
  std::lock_guard<std::mutex> lock(logState.mutex);
  if (logState.writerStarted) return;
  std::fflush(stdout);
  std::fflush(stderr);
  bool onePlace = StandardStreamsShareOnePlace();
  // Without a thread to spare, lines go out at once from the thread that prints, as before the
  // start: a reader who stops then stops the printer too, but nothing is lost.
  if (!StartDetachedThread([] { WriteLogLines(0); })) return;
  if (!onePlace && !StartDetachedThread([] { WriteLogLines(1); })) onePlace = true;
  logState.laneOf[LogErr] = onePlace ? LogOut : LogErr;
  logState.writerStarted = true;
}

bool FlushLog(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(logState.mutex);
  for (LogStream stream : {LogOut, LogErr}) {
    logState.held[stream] = false;
    ReleaseHeld(stream);
    std::string& partial = logState.partial[stream];
    if (!partial.empty()) PassOn(stream, std::move(partial));
    partial.clear();
  }
  if (!logState.writerStarted) return true;
  // The end of the process: what was lost is said now, whatever the lanes hold.
  QueueLossNote(LogOut);
  QueueLossNote(LogErr);
  QueueFailureNote();
  return logState.written.wait_for(lock, std::chrono::milliseconds(timeoutMs), AllWritten);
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
