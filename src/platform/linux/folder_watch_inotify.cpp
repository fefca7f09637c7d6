// The program file's watch over inotify. The path is resolved by hand, one component at a time,
// and every folder that holds something the resolution depends on is watched for that one name:
// each folder and symbolic link on the way, the file itself, or the first component that is
// missing. Any change to one of those names, or to a watched folder itself, resolves the path
// again: the watch follows the path, not a folder moved away from it.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "platform/folder_watch.h"

enum PointKind { PointFile, PointLink, PointMissing, PointFolder };

// A name in a folder that the resolution of the path depends on.
struct WatchPoint {
  int watch;
  std::string folder;  // without symbolic links
  std::string name;
  PointKind kind;
};

struct Resolution {
  std::vector<WatchPoint> points;
  bool folderPresent = false;  // the folder that should hold the file exists
  std::string folder;          // that folder, or the first missing one on the way to it
  bool fileExists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

struct PendingEvent {
  FolderWatchEvent event;
  std::string detail;
};

constexpr uint32_t WatchMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                               IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t FolderSelfMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr uint32_t NameMovedMask = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
constexpr int LinkLimit = 40;  // as the kernel's own path walk

static int watchQueue = -1;
static std::string watchedPath;
static Resolution current;
static std::vector<int> activeWatches;
static std::deque<PendingEvent> pendingEvents;
static std::string lostReason;
alignas(inotify_event) static char eventBuffer[16384];
static ssize_t bufferEnd, bufferAt;

static std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

static std::string ParentOf(const std::string& folder) {
  size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Puts the components of `path` on top of `rest`, whose last element is the next one to take.
static void PushComponents(const std::string& path, std::vector<std::string>* rest) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(part);
    at = end + 1;
  }
  for (size_t i = parts.size(); i-- > 0;) rest->push_back(parts[i]);
}

static bool ReadLink(const std::string& path, std::string* target) {
  char buffer[PATH_MAX];
  ssize_t size = readlink(path.c_str(), buffer, sizeof buffer);
  if (size <= 0 || size == (ssize_t)sizeof buffer) return false;
  target->assign(buffer, (size_t)size);
  return true;
}

static void EndAtMissing(Resolution* result, const std::string& folder, const std::string& name,
                         bool last) {
  result->points.push_back({-1, folder, name, last ? PointFile : PointMissing});
  result->folderPresent = last;
  result->folder = last ? folder : JoinPath(folder, name);
}

static void EndAtFile(Resolution* result, const std::string& folder, const std::string& name,
                      const struct stat& info) {
  result->points.push_back({-1, folder, name, PointFile});
  result->folderPresent = true;
  result->folder = folder;
  result->fileExists = !S_ISDIR(info.st_mode);  // a folder in its place holds no program
  result->device = info.st_dev;
  result->inode = info.st_ino;
}

static Resolution Resolve() {
  Resolution result;
  std::string folder = "/";
  std::vector<std::string> rest;
  PushComponents(watchedPath, &rest);
  int links = 0;
  while (!rest.empty()) {
    std::string name = rest.back();
    rest.pop_back();
    bool last = rest.empty();
    if (name == "..") {
      folder = ParentOf(folder);
      continue;
    }
    std::string path = JoinPath(folder, name);
    struct stat info;
    std::string target;
    if (lstat(path.c_str(), &info) != 0) {
      EndAtMissing(&result, folder, name, last);
      return result;
    }
    if (S_ISLNK(info.st_mode) && links++ < LinkLimit && ReadLink(path, &target)) {
      result.points.push_back({-1, folder, name, PointLink});
      if (target[0] == '/') folder.assign(1, '/');  // not = "/": g++ 12 -O2 warns falsely (-Wrestrict)
      PushComponents(target, &rest);
      continue;
    }
    if (last) {
      EndAtFile(&result, folder, name, info);
      return result;
    }
    if (!S_ISDIR(info.st_mode)) {
      EndAtMissing(&result, folder, name, false);
      return result;
    }
    result.points.push_back({-1, folder, name, PointFolder});
    folder = path;
  }
  result.folderPresent = true;  // a path that ends in ".." names no file
  result.folder = folder;
  return result;
}

static bool SamePoints(const Resolution& a, const Resolution& b) {
  if (a.points.size() != b.points.size() || a.fileExists != b.fileExists) return false;
  for (size_t i = 0; i < a.points.size(); i++)
    if (a.points[i].folder != b.points[i].folder || a.points[i].name != b.points[i].name ||
        a.points[i].kind != b.points[i].kind)
      return false;
  return true;
}

static bool IsWatchInUse(int watch, const std::vector<WatchPoint>& points) {
  for (const WatchPoint& point : points)
    if (point.watch == watch) return true;
  return false;
}

// Watches the folders of `points`; false with errno set when one cannot be watched. A folder on
// the way that may not be read (a home folder's parent of mode 0711) goes unwatched: only its
// renaming is missed.
static bool AddWatches(std::vector<WatchPoint>* points) {
  for (WatchPoint& point : *points) {
    point.watch = inotify_add_watch(watchQueue, point.folder.c_str(), WatchMask);
    if (point.watch < 0 && point.kind == PointFolder && errno == EACCES) continue;
    if (point.watch < 0) return false;
    if (std::find(activeWatches.begin(), activeWatches.end(), point.watch) == activeWatches.end())
      activeWatches.push_back(point.watch);
  }
  return true;
}

static void DropUnusedWatches(const std::vector<WatchPoint>& points) {
  std::vector<int> kept;
  for (int watch : activeWatches) {
    if (IsWatchInUse(watch, points)) kept.push_back(watch);
    else inotify_rm_watch(watchQueue, watch);
  }
  activeWatches = kept;
}

// What inotify's failures mean: its limits are the system's, not the file's.
static std::string WatchFailure(int error) {
  if (error == ENOSPC)
    return "the system's limit of inotify watches is reached (sysctl fs.inotify.max_user_watches)";
  if (error == EMFILE) {
    int spare = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) return "the process is out of file descriptors (ulimit -n)";
    close(spare);
    return "the system's limit of inotify instances is reached (sysctl fs.inotify.max_user_instances)";
  }
  return strerror(error);
}

// Resolves the path and watches what it depends on, until the resolution holds still across the
// adding of the watches: a change after that is reported by them. False with `lostReason` set
// when a folder cannot be watched.
static bool Arm(Resolution* result) {
  for (int attempt = 0;; attempt++) {
    Resolution first = Resolve();
    if (!AddWatches(&first.points)) {
      if ((errno == ENOENT || errno == ENOTDIR) && attempt < 20) continue;  // gone meanwhile
      lostReason = std::string("cannot watch a folder: ") + WatchFailure(errno);
      return false;
    }
    Resolution second = Resolve();
    if (SamePoints(first, second) || attempt >= 20) {
      second.points = first.points;
      DropUnusedWatches(second.points);
      *result = second;
      return true;
    }
  }
}

static void Report(FolderWatchEvent event, const std::string& detail = "") {
  pendingEvents.push_back({event, detail});
}

// Resolves the path again after a change to what it depends on. The program file is reported as
// `arrived` when it exists afterwards: always after a change to one of its names, else only when
// another file than before is now in its place.
static void Rearm(FolderWatchEvent arrived, bool always) {
  Resolution before = current;
  if (!Arm(&current)) {
    Report(FolderWatchLost, lostReason);
    return;
  }
  if (before.folderPresent && !current.folderPresent) Report(FolderGone, current.folder);
  if (!before.folderPresent && current.folderPresent) Report(FolderBack, current.folder);
  bool sameFile = before.fileExists && current.fileExists && before.device == current.device &&
                  before.inode == current.inode;
  if (current.fileExists && (always || !sameFile)) Report(arrived);
}

// A change to the file's own name leaves the folders on the way as they are: one look at the
// name tells what is there now (as Rearm would report it), unless a link took its place, which
// the path then goes through. False where the whole path must be resolved again.
static bool LookAtFileAgain(const WatchPoint& point, FolderWatchEvent arrived) {
  struct stat info;
  if (lstat(JoinPath(point.folder, point.name).c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    current.fileExists = false;
    return true;
  }
  if (S_ISLNK(info.st_mode)) return false;
  current.fileExists = !S_ISDIR(info.st_mode);  // a folder in its place holds no program
  current.device = info.st_dev;
  current.inode = info.st_ino;
  if (current.fileExists) Report(arrived);
  return true;
}

static const WatchPoint* PointOf(const inotify_event& event) {
  for (const WatchPoint& point : current.points)
    if (point.watch == event.wd && event.len > 0 && point.name == event.name) return &point;
  return nullptr;
}

// What one inotify event means for the program file. Events about other names are dropped here.
static void TakeEvent(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    Rearm(ProgramWritten, false);
    Report(FolderOverflowed);
    return;
  }
  if ((event.mask & FolderSelfMask) && IsWatchInUse(event.wd, current.points))
    return Rearm(ProgramWritten, false);
  const WatchPoint* point = PointOf(event);
  if (!point) return;
  // A folder that returns may still be filling: only a name of the path itself is news at once.
  bool ownName = point->kind == PointFile || point->kind == PointLink;
  bool file = point->kind == PointFile;
  FolderWatchEvent arrived = event.mask & IN_MOVED_TO ? ProgramReplaced : ProgramWritten;
  if (file && (event.mask & (IN_MOVED_TO | NameMovedMask)) && LookAtFileAgain(*point, arrived)) return;
  if (event.mask & IN_MOVED_TO) return Rearm(ownName ? ProgramReplaced : ProgramWritten, ownName);
  if (event.mask & NameMovedMask) return Rearm(ProgramWritten, ownName);
  if (!file) return;
  if (event.mask & IN_MODIFY) Report(ProgramWritten);
  if (event.mask & IN_CLOSE_WRITE) Report(ProgramClosed);
}

// What an earlier start left: its queue, and the events not yet taken from it.
static void DropEarlierWatch() {
  if (watchQueue >= 0) close(watchQueue);  // takes its watches with it
  watchQueue = -1;
  activeWatches.clear();
  pendingEvents.clear();
  current = Resolution{};
  bufferEnd = bufferAt = 0;
}

bool StartFolderWatch(const std::string& path, std::string* error) {
  DropEarlierWatch();
  watchedPath = path;
  if (path.empty() || path[0] != '/') {
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return *error = strerror(errno), false;
    watchedPath = JoinPath(folder, path);
  }
  watchQueue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watchQueue < 0) return *error = WatchFailure(errno), false;
  if (Arm(&current)) return true;
  *error = lostReason;
  return false;
}

// Takes the next raw event from the buffer, reading more when it is empty. False when nothing
// is pending; `failed` when the queue itself failed.
static bool TakeNextRawEvent(bool* failed) {
  if (bufferAt >= bufferEnd) {
    ssize_t got = read(watchQueue, eventBuffer, sizeof eventBuffer);
    if (got < 0) {
      *failed = errno != EAGAIN && errno != EINTR;
      return false;
    }
    bufferEnd = got;
    bufferAt = 0;
  }
  const auto* event = reinterpret_cast<const inotify_event*>(eventBuffer + bufferAt);
  bufferAt += (ssize_t)(sizeof(inotify_event) + event->len);
  TakeEvent(*event);
  return true;
}

// Waits for the queue to become readable; false on a timeout or a failure (`failed`).
using Clock = std::chrono::steady_clock;
static bool WaitReadable(Clock::time_point deadline, bool forever, bool* failed) {
  pollfd entry{watchQueue, POLLIN, 0};
  int timeoutMs = -1;
  if (!forever) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    timeoutMs = left.count() < 0 ? 0 : (int)left.count();
  }
  int ready = poll(&entry, 1, timeoutMs);
  if (ready < 0 && errno != EINTR) *failed = true;
  return ready > 0 || (ready < 0 && errno == EINTR);
}

FolderWatchEvent WaitFolderEvent(int timeoutMs, std::string* detail) {
  if (watchQueue < 0) {
    *detail = "the program file is not watched";
    return FolderWatchLost;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!pendingEvents.empty()) {
      PendingEvent next = pendingEvents.front();
      pendingEvents.pop_front();
      *detail = next.detail;
      return next.event;
    }
    bool failed = false;
    if (TakeNextRawEvent(&failed)) continue;
    if (!failed && timeoutMs == 0) return FolderQuiet;  // the read found nothing pending
    if (!failed && WaitReadable(deadline, timeoutMs < 0, &failed)) continue;
    if (!failed) return FolderQuiet;
    *detail = std::string("the change queue failed: ") + strerror(errno);
    return FolderWatchLost;
  }
}
