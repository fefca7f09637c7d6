// The program file's watch over ReadDirectoryChangesW. Each folder on the way is watched for one
// name: the folder that should hold the file, for the file's name, and every folder above it, for
// the name of the next one on the way. When the folder is missing, its deepest existing ancestor
// is watched for the next name on the way instead, and the folders above as before. Any change to
// one of the folder names resolves the path again: the watch follows the path, not a folder that
// was moved away from it (a handle to a folder follows the folder).
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "platform/folder_watch.h"
#include "platform/windows/system_library_win32.h"
#include "platform/windows/text_win32.h"

// What a name in a folder is to the watch.
enum WatchRole {
  RoleFile,     // the program file in its folder
  RoleMissing,  // the next missing folder on the way, in its deepest existing ancestor
  RoleFolder,   // the watched folder itself, in its parent
};

struct DirectoryWatch {
  HANDLE folderHandle = INVALID_HANDLE_VALUE;
  HANDLE completed = nullptr;  // manual-reset, signalled when the read below has finished
  OVERLAPPED overlapped{};
  bool reading = false;
  bool readDue = false;  // its changes were taken; the next read is asked for before a wait
  unsigned generation = 0;  // counts the starts, which may reuse a handle's value
  std::wstring folder, name;
  WatchRole role = RoleFile;
  // Changes arrive here; DWORD-aligned as FILE_NOTIFY_INFORMATION requires, and at most 64 KB
  // so that a folder on a network share can be watched too.
  alignas(DWORD) unsigned char changes[32768];
};

struct Resolution {
  std::wstring folder;    // the folder that should hold the file, or its deepest existing ancestor
  std::wstring name;      // the file's name there, or the next missing folder's
  bool folderPresent = false;
  bool fileExists = false;  // a file, not a folder, is at the path
  DWORD sizeHigh = 0, sizeLow = 0;
  FILETIME created{}, lastWrite{};
};

struct PendingEvent {
  FolderWatchEvent event;
  std::string detail;
};

constexpr DWORD FileFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                             FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
constexpr DWORD NameFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

static std::wstring watchedPath;  // full, with backslashes
static Resolution current;
// The folder (or ancestor), then its parent, and so on up to the root (or as far as these go).
constexpr int MaxWatches = 24;
static DirectoryWatch watches[MaxWatches];
static std::deque<PendingEvent> pendingEvents;
static std::string lostReason;
using Clock = std::chrono::steady_clock;
// When to let go of the folder's handle for a moment (see LetGo); none when empty.
static std::vector<Clock::time_point> letGoTimes;

// Length of the root ("C:\", "\\server\share\"), which has no parent to watch.
static size_t RootLength(const std::wstring& path) {
  if (path.rfind(L"\\\\", 0) == 0) {
    size_t server = path.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
  }
  return path.size() >= 3 && path[1] == L':' ? 3 : 0;
}

static bool SplitLast(const std::wstring& path, std::wstring* parent, std::wstring* name) {
  size_t separator = path.find_last_of(L'\\');
  if (separator == std::wstring::npos || path.size() <= RootLength(path)) return false;
  *parent = path.substr(0, separator < RootLength(path) ? RootLength(path) : separator);
  *name = path.substr(separator + 1);
  return !name->empty();
}

static bool SameName(const wchar_t* a, size_t aLength, const std::wstring& b) {
  // Windows file names compare without regard to case.
  return CompareStringOrdinal(a, (int)aLength, b.data(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

static bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a file (not a folder) is at `path`, and which one: a file put in its place, or one
// written, differs in one of these. Asked without opening it, so never in a writer's way.
static void NoteFile(const std::wstring& path, Resolution* result) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  result->fileExists = true;
  result->sizeHigh = info.nFileSizeHigh;
  result->sizeLow = info.nFileSizeLow;
  result->created = info.ftCreationTime;
  result->lastWrite = info.ftLastWriteTime;
}

static bool SameFileState(const Resolution& a, const Resolution& b) {
  return a.fileExists && b.fileExists && a.sizeHigh == b.sizeHigh && a.sizeLow == b.sizeLow &&
         CompareFileTime(&a.created, &b.created) == 0 && CompareFileTime(&a.lastWrite, &b.lastWrite) == 0;
}

static Resolution Resolve() {
  Resolution result;
  std::wstring folder, name;
  if (!SplitLast(watchedPath, &folder, &name)) return result;
  if (IsFolder(folder)) {
    result.folder = folder;
    result.name = name;
    result.folderPresent = true;
    NoteFile(watchedPath, &result);
    return result;
  }
  // Up to the deepest folder that exists; the name after it is the first one missing.
  std::wstring path = folder;
  while (SplitLast(path, &folder, &name) && !IsFolder(folder)) path = folder;
  result.folder = IsFolder(folder) ? folder : L"";
  result.name = name;
  return result;
}

static bool SameWatches(const Resolution& a, const Resolution& b) {
  return a.folderPresent == b.folderPresent && a.folder == b.folder && a.name == b.name;
}

static void StopWatch(DirectoryWatch* watch) {
  if (watch->folderHandle == INVALID_HANDLE_VALUE) return;
  if (watch->reading) {
    // The buffer stays in use until the cancelled read has finished.
    DWORD ignored;
    CancelIoEx(watch->folderHandle, &watch->overlapped);
    GetOverlappedResult(watch->folderHandle, &watch->overlapped, &ignored, TRUE);
    watch->reading = false;
  }
  CloseHandle(watch->folderHandle);
  watch->folderHandle = INVALID_HANDLE_VALUE;
}

// Asks for the next changes; the system keeps those that come meanwhile for this read.
static bool StartRead(DirectoryWatch* watch) {
  ResetEvent(watch->completed);
  watch->overlapped = OVERLAPPED{};
  watch->overlapped.hEvent = watch->completed;
  DWORD filter = watch->role == RoleFile ? FileFilter : NameFilter;
  watch->reading = ReadDirectoryChangesW(watch->folderHandle, watch->changes, sizeof watch->changes,
                                         FALSE, filter, nullptr, &watch->overlapped, nullptr) != FALSE;
  return watch->reading;
}

static bool StartWatch(DirectoryWatch* watch, const std::wstring& folder, const std::wstring& name,
                       WatchRole role) {
  StopWatch(watch);
  watch->generation++;
  watch->readDue = false;
  watch->folder = folder;
  watch->name = name;
  watch->role = role;
  if (!watch->completed) watch->completed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Shared for everything, so that the user can still delete or rename the folder; backup
  // semantics are what opens a folder at all.
  watch->folderHandle = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                    nullptr);
  if (watch->folderHandle == INVALID_HANDLE_VALUE || !watch->completed) return false;
  if (StartRead(watch)) return true;
  StopWatch(watch);
  return false;
}

// Watches the folders `resolution` depends on.
static bool AddWatches(const Resolution& resolution) {
  if (resolution.folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!StartWatch(&watches[0], resolution.folder, resolution.name,
                  resolution.folderPresent ? RoleFile : RoleMissing))
    return false;
  // The parent must be watched; a folder further up that cannot be (no right to list it) only
  // leaves its renaming unseen.
  std::wstring folder = resolution.folder, parent, name;
  int next = 1;
  for (; next < MaxWatches && SplitLast(folder, &parent, &name); next++, folder = parent)
    if (!StartWatch(&watches[next], parent, name, RoleFolder) && next == 1) return false;
  for (; next < MaxWatches; next++) StopWatch(&watches[next]);  // a root has no parent
  return true;
}

// Resolves the path and watches what it depends on, until the resolution holds still across the
// starting of the watches. Watches that are already right are kept, so that nothing they hold is
// lost. False with `lostReason` set when a folder cannot be watched.
static bool Arm(Resolution* result, bool keepWatches) {
  for (int attempt = 0;; attempt++) {
    Resolution first = Resolve();
    bool kept = keepWatches && attempt == 0 && SameWatches(first, *result) &&
                watches[0].folderHandle != INVALID_HANDLE_VALUE;
    if (!kept && !AddWatches(first)) {
      if (attempt < 20) continue;  // gone meanwhile
      lostReason = "cannot watch a folder: " + ErrorText(GetLastError());
      return false;
    }
    Resolution second = Resolve();
    if (SameWatches(first, second) || attempt >= 20) {
      *result = second;
      return true;
    }
  }
}

// Windows never says when a writer closes the file, but it tells which processes hold it open.
// So after each write the system is asked, at growing intervals: the first answer that names no
// other process is the writer's close. Probing ends there, when the file is gone, or a while
// after the last write (the watcher's settle time has loaded it by then). Where the system cannot
// tell (Wine, some file systems), nothing is probed and writes load once they have settled.
// The question is asked through a handle without access to the file's data, which takes no part
// in the sharing checks and shares everything besides: it never denies an editor its open, write,
// rename or delete, as an open that does not share writing would (with any writer that began
// while it was open).
struct WriterProbe {
  bool active = false;
  bool unable = false;  // the system cannot tell who holds a file
  int intervalMs = 0;
  Clock::time_point next, giveUp;
  // The file as the last close found it: the system tells of the close's own update of the last
  // write time after the close, which then brings nothing new.
  Resolution atClose;
  Clock::time_point closedAt;
};
static WriterProbe probe;
constexpr int ProbeLongestIntervalMs = 10, ProbeForMs = 500, LateChangeMs = 500;

enum ProbeResult { FileFree, FileHeld, FileGone, FileHolderUnknown };

// FILE_PROCESS_IDS_USING_FILE_INFORMATION with room for a few processes, and its class.
struct ProcessIdsUsingFile {
  ULONG count;
  ULONG_PTR ids[16];
};
constexpr int ProcessIdsUsingFileClass = 47;
constexpr LONG StatusBufferOverflow = (LONG)0x80000005, StatusInfoLengthMismatch = (LONG)0xC0000004;
using QueryInformationFileCall = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);

// Whether `ids` names a process other than this one.
static bool OtherProcessHolds(const ProcessIdsUsingFile& ids) {
  DWORD self = GetCurrentProcessId();
  for (ULONG i = 0; i < ids.count && i < 16; i++)
    if (ids.ids[i] != self) return true;
  return false;
}

static ProbeResult ProbeForWriter(const std::wstring& path) {
  static auto query = SystemFunction<QueryInformationFileCall>(L"ntdll.dll", "NtQueryInformationFile");
  if (!query) return FileHolderUnknown;
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileGone;
  ProcessIdsUsingFile ids{};
  IO_STATUS_BLOCK status{};
  LONG result = query(file, &status, &ids, sizeof ids, ProcessIdsUsingFileClass);
  CloseHandle(file);
  if (result == StatusBufferOverflow || result == StatusInfoLengthMismatch) return FileHeld;  // many
  if (result < 0) return FileHolderUnknown;
  return OtherProcessHolds(ids) ? FileHeld : FileFree;
}

static void Report(FolderWatchEvent event, const std::string& detail = "") {
  pendingEvents.push_back({event, detail});
  if (event != ProgramWritten || probe.unable) return;
  probe.active = true;
  probe.intervalMs = 0;
  probe.next = Clock::now();
  probe.giveUp = probe.next + std::chrono::milliseconds(ProbeForMs);
}

static bool ProbeDue() { return probe.active && Clock::now() >= probe.next; }

static void RunProbe() {
  ProbeResult result = ProbeForWriter(watchedPath);
  auto now = Clock::now();
  probe.unable = result == FileHolderUnknown;
  if (result != FileHeld || now >= probe.giveUp) probe.active = false;
  if (result == FileFree) {
    pendingEvents.push_back({ProgramClosed, ""});
    probe.atClose = Resolution{};
    NoteFile(watchedPath, &probe.atClose);
    probe.closedAt = now;
  }
  probe.intervalMs = std::min(std::max(1, probe.intervalMs * 2), ProbeLongestIntervalMs);
  probe.next = now + std::chrono::milliseconds(probe.intervalMs);
}

static std::string Narrow(const std::wstring& text) { return NarrowText(text.c_str()); }

// The path is resolved again after a change to what it depends on. The program file is reported
// as `arrived` when it exists afterwards: always after a change of its name, else only when
// another file than before is now in its place.
static void Rearm(FolderWatchEvent arrived, bool always, bool keepWatches) {
  Resolution before = current;
  if (!Arm(&current, keepWatches)) {
    Report(FolderWatchLost, lostReason);
    return;
  }
  std::wstring missing = current.folder + (current.folder.back() == L'\\' ? L"" : L"\\") + current.name;
  std::wstring folder, name;
  SplitLast(watchedPath, &folder, &name);
  if (before.folderPresent && !current.folderPresent) Report(FolderGone, Narrow(missing));
  if (!before.folderPresent && current.folderPresent) Report(FolderBack, Narrow(folder));
  if (current.fileExists && (always || !SameFileState(before, current))) Report(arrived);
}

// A change seen soon after a close that left the file as that close found it.
static bool NewsOfTheLastClose() {
  if (Clock::now() - probe.closedAt > std::chrono::milliseconds(LateChangeMs)) return false;
  Resolution now;
  NoteFile(watchedPath, &now);
  return SameFileState(now, probe.atClose);
}

// What one change means for the program file. Changes to other names are dropped here.
static void TakeChange(const DirectoryWatch& watch, const FILE_NOTIFY_INFORMATION& change) {
  if (!SameName(change.FileName, change.FileNameLength / sizeof(WCHAR), watch.name)) return;
  DWORD action = change.Action;
  bool arrived = action == FILE_ACTION_ADDED || action == FILE_ACTION_RENAMED_NEW_NAME;
  bool left = action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME;
  if (watch.role != RoleFile) {
    // A folder on the way came or went; one that returns may still be filling.
    if (arrived || left) Rearm(ProgramWritten, false, false);
    return;
  }
  // The folders on the way stay as they are: only the file is looked at again.
  if (left) {
    current.fileExists = false;  // the old program keeps running
    return;
  }
  if (arrived) {
    current.fileExists = false;
    NoteFile(watchedPath, &current);
    // A whole file renamed into place loads at once; a new file may still be written. A folder
    // of that name holds no program.
    if (current.fileExists) Report(action == FILE_ACTION_ADDED ? ProgramWritten : ProgramReplaced);
    return;
  }
  if (action == FILE_ACTION_MODIFIED && current.fileExists && !NewsOfTheLastClose()) Report(ProgramWritten);
}

// A folder deleted while this watch holds it stays in place, to everyone, until the handle is
// closed: Windows before delete-on-close by name, and Wine, keep it so, and Wine tells the watch
// nothing. A folder is emptied before it is deleted, so after a removal in it the handle is let
// go of for a moment, twice, and the path resolved anew (the same for the folders on the way). Whatever happened to the file meanwhile
// shows in its identity, size and last write.
static void ScheduleLetGo() {
  auto now = Clock::now();
  letGoTimes = {now + std::chrono::milliseconds(100), now + std::chrono::milliseconds(1000)};
}

static void TakeChanges(DirectoryWatch* watch);

// Takes the changes a cancelled read still brought; false when they made the watch start anew.
static bool TakeLastChanges(DirectoryWatch* watch) {
  DWORD got = 0;
  CancelIoEx(watch->folderHandle, &watch->overlapped);
  bool read = GetOverlappedResult(watch->folderHandle, &watch->overlapped, &got, TRUE) != FALSE;
  watch->reading = false;
  unsigned generation = watch->generation;
  for (size_t at = 0; read && got > 0;) {
    const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch->changes + at);
    TakeChange(*watch, *change);
    if (change->NextEntryOffset == 0 || watch->generation != generation) break;
    at += change->NextEntryOffset;
  }
  return watch->generation == generation;
}

static void LetGo() {
  for (DirectoryWatch& watch : watches)
    if (watch.reading && WaitForSingleObject(watch.completed, 0) == WAIT_OBJECT_0)
      return TakeChanges(&watch);
  Resolution before = Resolve();
  if (!SameWatches(before, current)) return Rearm(ProgramWritten, false, false);
  current = before;
  for (DirectoryWatch& watch : watches)
    if (watch.reading && !TakeLastChanges(&watch)) return;
  for (DirectoryWatch& watch : watches) StopWatch(&watch);
  Rearm(ProgramWritten, false, false);
}

// Takes what one finished read brought, and asks for the next changes.
static void TakeChanges(DirectoryWatch* watch) {
  DWORD got = 0;
  watch->reading = false;
  bool read = GetOverlappedResult(watch->folderHandle, &watch->overlapped, &got, FALSE) != FALSE;
  DWORD code = read ? 0 : GetLastError();
  if (read && got > 0) {
    unsigned generation = watch->generation;
    for (size_t at = 0;;) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch->changes + at);
      if (change->Action == FILE_ACTION_REMOVED) ScheduleLetGo();
      TakeChange(*watch, *change);
      // A watch started anew has resolved everything again: the rest is old news.
      if (change->NextEntryOffset == 0 || watch->generation != generation) break;
      at += change->NextEntryOffset;
    }
    // The system keeps the changes that come meanwhile until the next read asks for them, so
    // the load need not wait for that call.
    if (watch->generation == generation) watch->readDue = true;
    return;
  }
  // Nothing returned, or ERROR_NOTIFY_ENUM_DIR: more changed than the system kept, so the
  // changes are lost and only a fresh look tells. Any other failure (the folder deleted or
  // renamed under the watch) comes to the same: look again.
  bool overflow = (read && got == 0) || code == ERROR_NOTIFY_ENUM_DIR;
  bool nearFolder = watch == &watches[0];
  if (overflow && StartRead(watch)) {
    Rearm(ProgramWritten, false, true);
    if (nearFolder) Report(FolderOverflowed);
    return;
  }
  StopWatch(watch);
  Rearm(ProgramWritten, false, false);
}

// What an earlier start left: its folder handles, and the changes not yet reported.
static void DropEarlierWatch() {
  for (DirectoryWatch& watch : watches) {
    StopWatch(&watch);
    watch.readDue = false;
  }
  pendingEvents.clear();
  letGoTimes.clear();
  probe = WriterProbe{};
  current = Resolution{};
}

bool StartFolderWatch(const std::string& path, std::string* error) {
  DropEarlierWatch();
  std::wstring wide = WidePath(path);
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  if (length == 0 || GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) == 0) {
    *error = ErrorText(GetLastError());
    return false;
  }
  full.resize(wcslen(full.c_str()));
  watchedPath = full;
  if (Arm(&current, false)) return true;
  *error = lostReason;
  return false;
}

// Asks for the next changes of every watch whose last ones were taken; false when one cannot,
// which resolves the path again.
static void StartDueReads() {
  for (DirectoryWatch& watch : watches)
    if (watch.readDue) {
      watch.readDue = false;
      if (!StartRead(&watch)) return Rearm(ProgramWritten, false, false);
    }
}

// The completion events of the watches that are reading, and which watch each one is.
struct ReadsUnderWay {
  HANDLE events[MaxWatches];
  DirectoryWatch* of[MaxWatches];
  DWORD count = 0;
};

static ReadsUnderWay CollectReads() {
  ReadsUnderWay reads;
  for (DirectoryWatch& watch : watches)
    if (watch.reading) {
      reads.events[reads.count] = watch.completed;
      reads.of[reads.count++] = &watch;
    }
  return reads;
}

// Takes a read that has finished by now; false when none has. Asked of the events, not of the
// overlapped structures: a read that finds changes kept may complete only as the thread waits.
// One wait for all of them, the lowest finished first as in a loop: each wait is a server call
// under Wine, and this runs twice on the way to every load.
static bool TakeCompletedRead() {
  ReadsUnderWay reads = CollectReads();
  if (reads.count == 0) return false;
  DWORD waited = WaitForMultipleObjects(reads.count, reads.events, FALSE, 0);
  if (waited >= WAIT_OBJECT_0 + reads.count) return false;
  TakeChanges(reads.of[waited - WAIT_OBJECT_0]);
  return true;
}

FolderWatchEvent WaitFolderEvent(int timeoutMs, std::string* detail) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!pendingEvents.empty()) {
      PendingEvent next = pendingEvents.front();
      pendingEvents.pop_front();
      *detail = next.detail;
      return next.event;
    }
    if (ProbeDue()) {
      RunProbe();
      continue;
    }
    if (timeoutMs == 0) {
      // What has happened by now: the watches whose changes were taken ask again, for what the
      // system kept meanwhile (a save begun since is news to the caller).
      StartDueReads();
      if (!pendingEvents.empty() || TakeCompletedRead()) continue;
      return FolderQuiet;
    }
    StartDueReads();
    if (!pendingEvents.empty()) continue;
    ReadsUnderWay reads = CollectReads();
    if (reads.count == 0) {
      *detail = "no folder on the way to the program file can be watched";
      return FolderWatchLost;
    }
    bool letGoFirst = !letGoTimes.empty() && (timeoutMs < 0 || letGoTimes.front() < deadline);
    bool probeFirst = probe.active && (timeoutMs < 0 || probe.next < deadline) &&
                      (!letGoFirst || probe.next < letGoTimes.front());
    DWORD waitMs = INFINITE;
    if (timeoutMs >= 0 || letGoFirst || probeFirst) {
      auto until = probeFirst ? probe.next : letGoFirst ? letGoTimes.front() : deadline;
      auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      waitMs = left < 0 ? 0 : (DWORD)left;
    }
    DWORD waited = WaitForMultipleObjects(reads.count, reads.events, FALSE, waitMs);
    if (waited == WAIT_TIMEOUT && probeFirst) continue;  // probed at the top
    if (waited == WAIT_TIMEOUT && letGoFirst) {
      letGoTimes.erase(letGoTimes.begin());
      LetGo();
      continue;
    }
    if (waited == WAIT_TIMEOUT) return FolderQuiet;
    if (waited >= WAIT_OBJECT_0 + reads.count) {
      *detail = "the change wait failed: " + ErrorText(GetLastError());
      return FolderWatchLost;
    }
    TakeChanges(reads.of[waited - WAIT_OBJECT_0]);
  }
}
