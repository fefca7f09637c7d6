#include "loader/watcher.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "loader/log_print.h"
#include "platform/folder_watch.h"
#include "platform/messages.h"

static std::string watchedFolder;
static std::mutex reloadLock;
static std::condition_variable reloadFinished;
static bool reloadPending;

void FinishReloadRequest() {
  {
    std::lock_guard<std::mutex> hold(reloadLock);
    reloadPending = false;
  }
  reloadFinished.notify_all();
}

// Asks the main thread for a reload and waits until it has run, EventLoad included.
static void RequestReload() {
  {
    std::lock_guard<std::mutex> hold(reloadLock);
    reloadPending = true;
  }
  if (!PostProgramChanged()) {
    FinishReloadRequest();
    std::fprintf(stderr, "zuno: could not queue a reload of the program\n");
    return;
  }
  std::unique_lock<std::mutex> hold(reloadLock);
  reloadFinished.wait(hold, [] { return !reloadPending; });
}

// Blocks until the folder has changed; false when reloading has stopped for good.
static bool WaitForChange() {
  for (;;) {
    std::string detail;
    switch (WaitFolderEvent(&detail)) {
      case FolderChanged:
        return true;
      case FolderOverflowed:
        std::fprintf(stderr, "zuno: too many changes at once in %s; reloading from the file\n",
                     watchedFolder.c_str());
        return true;
      case FolderBack:
        std::fprintf(stderr, "zuno: the program folder %s is back; reloading\n", watchedFolder.c_str());
        return true;
      case FolderGone:
        std::fprintf(stderr, "zuno: the program folder %s is gone; waiting for it to come back\n",
                     watchedFolder.c_str());
        break;
      case FolderWatchLost:
        std::fprintf(stderr, "zuno: cannot watch %s any more (%s); reloading has stopped\n",
                     watchedFolder.c_str(), detail.c_str());
        return false;
    }
  }
}

static void WatchProgramFolder() {
  for (;;) {
    LogPrint("waiting\n");
    if (!WaitForChange()) return;
    RequestReload();
  }
}

bool StartProgramWatcher(const std::string& folder) {
  watchedFolder = folder;
  std::string error;
  if (!StartFolderWatch(folder, &error)) {
    std::fprintf(stderr, "zuno: cannot watch %s: %s; saving will not reload\n", folder.c_str(),
                 error.c_str());
    return false;
  }
  std::thread(WatchProgramFolder).detach();
  return true;
}
