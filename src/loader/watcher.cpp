#include "loader/watcher.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "loader/reload_log.h"
#include "platform/folder_watch.h"
#include "platform/log_queue.h"
#include "platform/messages.h"
#include "platform/threads.h"

static std::string watchedFile;
static std::mutex reloadLock;
static std::condition_variable reloadFinished;
static bool reloadPending;
static ReloadOutcome reloadOutcome;
static ReloadRequest request;  // written before it is posted, read while it runs

void FinishReloadRequest(ReloadOutcome outcome) {
  {
    std::lock_guard<std::mutex> hold(reloadLock);
    reloadPending = false;
    reloadOutcome = outcome;
  }
  reloadFinished.notify_all();
}

void (*beforeReloadRead)();

const ReloadRequest& CurrentReloadRequest() {
  std::lock_guard<std::mutex> hold(reloadLock);
  return request;
}

// An event taken to see whether a read was overtaken; the next wait for a save begins with it.
static struct {
  bool taken = false;
  FolderWatchEvent event = FolderQuiet;
  std::string detail;
  bool lastRead = false;  // the last read was overtaken
} overtaking;

static FolderWatchEvent NextFolderEvent(int timeoutMs, std::string* detail) {
  if (!overtaking.taken) return WaitFolderEvent(timeoutMs, detail);
  overtaking.taken = false;
  *detail = overtaking.detail;
  return overtaking.event;
}

// Whether the file changed after the save that asked for this read was seen to be complete. The
// read cannot tell by itself: a save begun between that moment and the open reads as a consistent
// file (its first piece, say) while the writer is still at it.
static bool ChangedSinceSave() {
  overtaking.event = WaitFolderEvent(0, &overtaking.detail);
  overtaking.taken = overtaking.event != FolderQuiet;
  return overtaking.taken;
}

using Clock = std::chrono::steady_clock;

// A writer that has emptied the file and still holds it has only begun its save, however long a
// busy machine holds it back from the rest: nothing to read, judge or load. So has one whose
// emptied file a read found before its change came: a truncation shows before it is told, and a
// busy disk can hold the writer between the two. A file left empty this long is what its writer
// meant: a writer's close may be more than the host can see.
constexpr int EmptiedByAWriterMs = 2000;

static bool SaveOnlyBegun(bool suspect, bool begunBefore) {
  static Clock::time_point since;
  FileStamp now = ReadFileStamp(watchedFile.c_str());
  if (!suspect || !now.known || now.length != 0) return false;
  if (!begunBefore) since = Clock::now();
  return Clock::now() - since < std::chrono::milliseconds(EmptiedByAWriterMs);
}

// Asks the main thread for a reload and waits until it has run, EventLoad included. `stillWriting`:
// the wait ended on the settle time of writes still going on, not on a complete save. Such a
// writer's text is loaded once per settle time all the same: a read of it that was overtaken
// once is not held back again.
static ReloadOutcome RequestReload(bool afterQuiet, bool stillWriting, bool emptySuspect, bool begunBefore) {
  {
    std::lock_guard<std::mutex> hold(reloadLock);
    reloadPending = true;
    // Taken as late as possible: a save that begins after it changes the stamp.
    request.path = watchedFile;
    request.settled = afterQuiet ? ReadFileStamp(watchedFile.c_str()) : FileStamp{};
  }
  if (SaveOnlyBegun(stillWriting || emptySuspect, begunBefore)) {
    FinishReloadRequest(ReloadSaveBegun);
    return ReloadSaveBegun;
  }
  // Read here, off the main thread and outside the lock: a slow or hung mount holds back only
  // this thread, which has nothing else to do until the load is over.
  if (beforeReloadRead) beforeReloadRead();
  ReadProgramFile(watchedFile, &request.file);
  if (request.file.read == TextNotRead && request.file.held) {
    FinishReloadRequest(ReloadHeld);  // owed until the holder lets go
    return ReloadHeld;
  }
  bool text = request.file.read == TextRead || request.file.read == TextTooLong;
  bool mayWait = !(stillWriting && overtaking.lastRead);
  overtaking.lastRead = text && mayWait && ChangedSinceSave();
  if (overtaking.lastRead) {
    FinishReloadRequest(ReloadMidSave);  // the change that overtook it brings the next read
    return ReloadMidSave;
  }
  if (!PostProgramChanged()) {
    FinishReloadRequest(ReloadLogged);
    ErrorPrint("zuno: could not queue a reload of the program\n");
    return ReloadLogged;
  }
  std::unique_lock<std::mutex> hold(reloadLock);
  reloadFinished.wait(hold, [] { return !reloadPending; });
  return reloadOutcome;
}

// A writer that keeps the program file open gets its load once it has written nothing more for
// this long, and one that never stops writing once per this long after its first write all the
// same. Writers that close the file, and files moved into place, are loaded at once.
constexpr int SettleMs = 250;

static int SettleLeftMs(Clock::time_point burstStart) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(burstStart + std::chrono::milliseconds(SettleMs) -
                                                            Clock::now());
  return left.count() < 0 ? 0 : (int)left.count();
}

// A watch that is lost (an inotify limit reached, a folder that cannot be read) is tried again
// this often until it works: the wait costs nothing, and a raised limit or a mended folder is
// noticed soon enough for the next save.
constexpr int WatchRetryMs = 1000;
static bool watchLost;
static FileStamp stampWhenLost;

static void NoteWatchLost() {
  watchLost = true;
  stampWhenLost = ReadFileStamp(watchedFile.c_str());
}

// Blocks until the program file can be watched again; true when it changed meanwhile.
static bool WaitForWatchBack() {
  std::string error;
  do std::this_thread::sleep_for(std::chrono::milliseconds(WatchRetryMs));
  while (!StartFolderWatch(watchedFile, &error));
  watchLost = false;
  ErrorPrint("zuno: %s can be watched again; saves load again\n", watchedFile.c_str());
  FileStamp now = ReadFileStamp(watchedFile.c_str());
  return now.known && !SameStamp(now, stampWhenLost);
}

// The last load came from writes that settled while their writer still held the file open; that
// writer's close then brings nothing new.
static bool loadedBeforeClose;

// Blocks until one save of the program file is complete. While the watch is lost it waits for
// it to come back, and a file changed meanwhile (or a save under way when it was lost) counts as
// written. After a complete save it still takes in what is already pending, so that a save
// that follows at once is waited for too. `settleFirst` waits as after a write: for the settle time at least.
// `quiet` tells whether the file then had been left alone for the settle time, `stillWriting`
// whether the wait ended on the settle time of writes still going on rather than a complete save.
static void WaitForSave(bool settleFirst, bool* quiet, bool* stillWriting) {
  bool writing = settleFirst, saved = false, wrote = false, writtenAgain = false;
  Clock::time_point burstStart = Clock::now();
  for (;;) {
    if (watchLost) {
      if (WaitForWatchBack() || writing || saved) {
        burstStart = Clock::now();
        writing = wrote = true;
        saved = false;
      }
      continue;
    }
    std::string detail;
    int timeoutMs = writing ? SettleLeftMs(burstStart) : saved ? 0 : -1;
    switch (NextFolderEvent(timeoutMs, &detail)) {
      case ProgramWritten:
        writtenAgain = writing;
        if (!writing) burstStart = Clock::now();
        writing = wrote = true;
        saved = loadedBeforeClose = false;
        break;
      case ProgramClosed:
        if (loadedBeforeClose && !writing) {
          loadedBeforeClose = false;
          break;
        }
        writing = false;
        saved = true;
        break;
      case ProgramReplaced:
        writing = loadedBeforeClose = false;
        saved = true;
        break;
      case FolderQuiet:
        loadedBeforeClose = writing && wrote;
        // The wait that ended was one of the settle time since the only write.
        *quiet = writing && !writtenAgain;
        *stillWriting = writing && wrote;
        return;
      case FolderOverflowed:
        ErrorPrint("zuno: too many changes at once around %s; reloading from the file\n",
                     watchedFile.c_str());
        writing = wrote = true;
        saved = false;
        break;
      case FolderGone:
        ErrorPrint("zuno: the program folder %s is gone; waiting for it to come back\n",
                     detail.c_str());
        writing = saved = false;
        break;
      case FolderBack:
        ErrorPrint("zuno: the program folder %s is back; watching it again\n", detail.c_str());
        break;
      case FolderWatchLost:
        ErrorPrint("zuno: cannot watch %s any more (%s); saves load again once it can be watched\n",
                   watchedFile.c_str(), detail.c_str());
        NoteWatchLost();
        break;
    }
  }
}

// A reload that found nothing to load (an unreadable file) logs nothing, so no "waiting" follows
// it; one that found the file empty or changing while a writer may be at work looks again once
// the file has been left alone for the settle time.
// A file held without sharing is read again every settle time until its holder lets go, which
// is said once.
static void WatchProgramFolder() {
  ReloadOutcome outcome = ReloadLogged;
  bool heldSaid = false;
  for (;;) {
    if (outcome == ReloadLogged) LogWaiting();
    if (outcome == ReloadHeld && !heldSaid)
      ErrorPrint("zuno: cannot read %s yet: %s; it loads once that program lets go of it\n", watchedFile.c_str(),
                 request.file.error.c_str());
    heldSaid = outcome == ReloadHeld;
    bool quiet = false, stillWriting = false, begun = outcome == ReloadSaveBegun;
    bool lookAgain = outcome == ReloadMidSave || begun;
    WaitForSave(lookAgain || outcome == ReloadHeld, &quiet, &stillWriting);
    // Nothing at all in the settle time after a read that found a save under way: an empty file
    // may be a save whose change is still to come.
    outcome = RequestReload(quiet, stillWriting, lookAgain && quiet && !stillWriting, begun);
    if (outcome == ReloadSaveBegun) loadedBeforeClose = false;  // its close ends the save
  }
}

bool StartProgramWatcher(const std::string& file) {
  watchedFile = file;
  std::string error;
  if (!StartFolderWatch(file, &error)) {
    ErrorPrint("zuno: cannot watch %s: %s; saves load once it can be watched\n", file.c_str(), error.c_str());
    NoteWatchLost();
  }
  if (!StartDetachedThread(WatchProgramFolder)) {
    ErrorPrint("zuno: cannot watch %s: the system gives ZUNO no thread for it; saving will not reload\n",
               file.c_str());
    return false;
  }
  return true;
}
