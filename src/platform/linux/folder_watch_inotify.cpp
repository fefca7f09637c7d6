// The folder watch over inotify. While the folder is gone its parent is watched for its return.
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/folder_watch.h"

static int watchQueue = -1;
static int folderWatch = -1;  // -1 while the folder is gone
static int parentWatch = -1;  // only while the folder is gone
static std::string folderPath;
static std::string parentPath;
static std::string folderName;

constexpr uint32_t FileChangeMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;
constexpr uint32_t SelfGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// What one drained batch of events says.
struct WatchNews {
  bool changed;
  bool overflowed;
  bool folderGone;
  bool folderMoved;
  bool parentGone;
  bool folderCreated;
};

static bool WatchFolder() {
  folderWatch = inotify_add_watch(watchQueue, folderPath.c_str(),
                                  FileChangeMask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  return folderWatch >= 0;
}

static void SplitPath(const std::string& folder) {
  folderPath = folder;
  while (folderPath.size() > 1 && folderPath.back() == '/') folderPath.pop_back();
  size_t slash = folderPath.rfind('/');
  parentPath = slash == std::string::npos ? "." : slash == 0 ? "/" : folderPath.substr(0, slash);
  folderName = slash == std::string::npos ? folderPath : folderPath.substr(slash + 1);
}

bool StartFolderWatch(const std::string& folder, std::string* error) {
  SplitPath(folder);
  watchQueue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watchQueue >= 0 && WatchFolder()) return true;
  *error = strerror(errno);
  return false;
}

static void NoteEvent(const inotify_event& event, WatchNews* news) {
  if (event.mask & IN_Q_OVERFLOW) news->overflowed = true;
  if (folderWatch >= 0 && event.wd == folderWatch) {
    bool aboutFile = !(event.mask & IN_ISDIR) && event.len > 0;
    if (aboutFile && (event.mask & FileChangeMask)) news->changed = true;
    if (event.mask & SelfGoneMask) news->folderGone = true;
    if (event.mask & IN_MOVE_SELF) news->folderMoved = true;
  } else if (parentWatch >= 0 && event.wd == parentWatch) {
    if (event.mask & SelfGoneMask) news->parentGone = true;
    if ((event.mask & IN_ISDIR) && event.len > 0 && folderName == event.name)
      news->folderCreated = true;
  }
}

// Reads every event that is pending now; false when the queue itself failed.
static bool DrainEvents(WatchNews* news) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(watchQueue, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      NoteEvent(*event, news);
      at += (ssize_t)(sizeof(inotify_event) + event->len);
    }
  }
}

static bool WaitReadable() {
  pollfd entry{watchQueue, POLLIN, 0};
  for (;;) {
    int ready = poll(&entry, 1, -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// The folder went away: watch its parent for a folder of the same name.
static FolderWatchEvent FolderLeft(bool moved, std::string* detail) {
  if (moved) inotify_rm_watch(watchQueue, folderWatch);
  folderWatch = -1;
  parentWatch = inotify_add_watch(watchQueue, parentPath.c_str(),
                                  IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (parentWatch >= 0) return FolderGone;
  *detail = std::string("cannot watch ") + parentPath + ": " + strerror(errno);
  return FolderWatchLost;
}

static bool FolderReturned() {
  if (!WatchFolder()) return false;
  inotify_rm_watch(watchQueue, parentWatch);
  parentWatch = -1;
  return true;
}

FolderWatchEvent WaitFolderEvent(std::string* detail) {
  if (watchQueue < 0) {
    *detail = "the folder is not watched";
    return FolderWatchLost;
  }
  // It may have come back before the parent was watched.
  if (folderWatch < 0 && FolderReturned()) return FolderBack;
  for (;;) {
    WatchNews news{};
    if (!WaitReadable() || !DrainEvents(&news)) {
      *detail = std::string("the change queue failed: ") + strerror(errno);
      return FolderWatchLost;
    }
    if (folderWatch >= 0) {
      if (news.folderGone) return FolderLeft(news.folderMoved, detail);
      if (news.overflowed) return FolderOverflowed;
      if (news.changed) return FolderChanged;
    } else {
      if ((news.folderCreated || news.overflowed) && FolderReturned()) return FolderBack;
      if (news.parentGone) {
        *detail = parentPath + " is gone too";
        return FolderWatchLost;
      }
    }
  }
}
