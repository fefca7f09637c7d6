// Files and folders over the Windows file calls. Paths are UTF-8 on this side.
#include <windows.h>
#include <shlobj.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/windows/file_access_win32.h"
#include "platform/windows/path_root_win32.h"
#include "platform/windows/text_win32.h"

// The common failures in the C library's words, which are the Linux build's, so that both hosts
// report them alike; the system's own message for the rest.
static std::string FileErrorText(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED: return std::strerror(EACCES);
    case ERROR_SHARING_VIOLATION: return "another program holds it open without sharing it";
    case ERROR_LOCK_VIOLATION: return "another program has locked it";
    case ERROR_DIRECTORY: return std::strerror(ENOTDIR);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
    default: return ErrorText(code);
  }
}

static bool Fail(std::string* error, DWORD code) {
  *error = FileErrorText(code);
  return false;
}

static bool IsFolder(const std::wstring& path);

// One ReadFile of up to `capacity` bytes. For a disk file a count short of `capacity` is its end:
// reading on from there would join the start of one save to the end of the next when an editor
// rewrites the file in place meanwhile.
static bool ReadOnce(HANDLE file, char* buffer, size_t capacity, size_t* total) {
  DWORD got = 0;
  bool read = ReadFile(file, buffer, (DWORD)capacity, &got, nullptr) != FALSE;
  *total = got;
  return read;
}

std::FILE* OpenFile(const char* path, const char* mode) {
  return _wfopen(WidePath(path).c_str(), WidePath(mode).c_str());
}

static bool IsSharingConflict(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Another program may hold the file without sharing it for a moment (an editor while it saves,
// a virus scanner after it): a few tries over about 100 ms before the read counts as failed.
static HANDLE OpenForReading(const std::wstring& path) {
  for (int attempt = 0;; attempt++) {
    // Shared for writing and deleting, so that an editor can save (or rename over it) meanwhile.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || !IsSharingConflict(GetLastError()) || attempt >= 5) return file;
    Sleep(20);
  }
}

// One ReadFile, tried again like the open when a range of the file is locked.
static bool ReadLocked(HANDLE file, char* buffer, size_t capacity, size_t* total) {
  for (int attempt = 0;; attempt++) {
    if (ReadOnce(file, buffer, capacity, total)) return true;
    if (!IsSharingConflict(GetLastError()) || attempt >= 5) return false;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    Sleep(20);
  }
}

// The creation time stands for which file it is, as in the watch: a file renamed into the path's
// place was made at another time, and where the system hands it the old one's creation time
// (tunnelling) it was still written at another time. The volume and file
// index are not asked for: Wine answers that with a round trip to its mount manager, another
// process, which cost more than the rest of a reload; and a stamp is only ever compared with
// one of the same path moments apart. Both classes need no more than FILE_READ_ATTRIBUTES.
static FileStamp StampOf(HANDLE file) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  FileStamp stamp;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
    return stamp;
  stamp.known = true;
  stamp.created = (uint64_t)basic.CreationTime.QuadPart;
  stamp.length = (uint64_t)standard.EndOfFile.QuadPart;
  stamp.written = (uint64_t)basic.LastWriteTime.QuadPart;
  return stamp;
}

static uint64_t Ticks(const FILETIME& time) { return (uint64_t)time.dwHighDateTime << 32 | time.dwLowDateTime; }

FileStamp ReadFileStamp(const char* path) {
  std::wstring wide = WidePath(path);
  // A look by path opens nothing (under Wine it costs no server call); it tells of a link itself,
  // though, so a link is opened and the file it leads to asked, for the attributes only: no
  // sharing mode stands in anyone's way.
  WIN32_FILE_ATTRIBUTE_DATA info;
  FileStamp stamp;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return stamp;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return stamp;
    stamp = StampOf(file);
    CloseHandle(file);
    return stamp;
  }
  stamp.known = true;
  stamp.created = Ticks(info.ftCreationTime);
  stamp.length = (uint64_t)info.nFileSizeHigh << 32 | info.nFileSizeLow;
  stamp.written = Ticks(info.ftLastWriteTime);
  return stamp;
}

bool ReadFileStart(const char* path, char* buffer, size_t capacity, size_t* count, bool* longer,
                   std::string* error, uint64_t* length, FileStamp* stamp, FileAccess* access,
                   bool* held) {
  *count = 0;
  *longer = false;
  if (held) *held = false;
  HANDLE file = OpenForReading(WidePath(path));
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (held) *held = IsSharingConflict(code);
    if (code == ERROR_ACCESS_DENIED && IsFolder(WidePath(path))) {
      *error = std::strerror(EISDIR);
      return false;
    }
    return Fail(error, code);
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    *error = "not a regular file";
    return false;
  }
  if (stamp) *stamp = StampOf(file);
  if (access) *access = AccessOfHandle(file, false);
  size_t got = 0, more = 0;
  char extra;
  // Only a full buffer asks whether there is more: a file that grew after a short read is a
  // newer save, which brings a load of its own.
  bool read = ReadLocked(file, buffer, capacity, &got) &&
              (got < capacity || ReadOnce(file, &extra, 1, &more));
  DWORD code = GetLastError();
  LARGE_INTEGER size{};
  if (read && more > 0 && length) *length = GetFileSizeEx(file, &size) ? (uint64_t)size.QuadPart : 0;
  CloseHandle(file);
  if (!read && held) *held = IsSharingConflict(code);
  if (!read) return Fail(error, code);
  *count = got;
  *longer = more > 0;
  if (length && *longer && *length < capacity + 1) *length = capacity + 1;
  return true;
}

static std::wstring FolderOf(const std::wstring& path) {
  size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

// Writes all of `data` into `file` and closes it; false with the reason in `error`.
static bool WriteAndClose(HANDLE file, const char* data, size_t size, std::string* error) {
  DWORD written = 0;
  bool whole = WriteFile(file, data, (DWORD)size, &written, nullptr) && written == size &&
               FlushFileBuffers(file);
  DWORD code = whole ? 0 : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
  if (!CloseHandle(file) && whole) {
    whole = false;
    code = GetLastError();
  }
  return whole || Fail(error, code);
}

CreateFileResult CreateFileOnce(const char* path, const char* data, size_t size, std::string* error) {
  error->clear();
  std::wstring target = WidePath(path);
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return FileExisted;
  // Written under a temporary name first, so that a full disk leaves no empty or short file.
  std::wstring temp = FolderOf(target) + L"\\.zuno-new-" + std::to_wstring(GetCurrentProcessId());
  // Only a new file: whatever is at the temporary name already (left by an earlier run, or a link
  // planted there) is removed, never written through.
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileW(temp.c_str()))
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail(error, GetLastError());
    return FileNotCreated;
  }
  if (!WriteAndClose(file, data, size, error)) {
    DeleteFileW(temp.c_str());
    return FileNotWritten;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file that appeared meanwhile.
  bool moved = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  DWORD code = moved ? 0 : GetLastError();
  DeleteFileW(temp.c_str());
  if (moved) return FileCreated;
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return FileExisted;
  Fail(error, code);
  return FileNotCreated;
}

static bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolders(const std::string& path, unsigned, std::string* error) {
  std::wstring wide = WidePath(path);
  if (IsFolder(wide)) return true;
  // Each missing component in turn, past the drive or the server's share, which cannot be
  // created (asking to would fail on `\\server` itself).
  size_t root = PathRootLength(wide);
  for (size_t end = wide.find_first_of(L"\\/", root + 1);; end = wide.find_first_of(L"\\/", end + 1)) {
    std::wstring part = wide.substr(0, end);
    if (!part.empty() && !IsFolder(part) && !CreateDirectoryW(part.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return Fail(error, GetLastError());
    if (end == std::wstring::npos) break;
  }
  if (IsFolder(wide)) return true;
  return Fail(error, ERROR_DIRECTORY);
}

std::string UserDataFolder(std::string* error) {
  wchar_t* folder = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
  std::string path = SUCCEEDED(result) && folder ? NarrowText(folder) : "";
  CoTaskMemFree(folder);
  if (path.empty()) *error = "the roaming application-data folder is unknown";
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string JoinPath(const std::string& folder, const char* name) {
  bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return folder + (separated ? "" : "\\") + name;
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OutputCheck ProbeOutputFile(const char* path, std::string* error) {
  std::wstring wide = WidePath(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  OutputCheck check = OutputWritable;
  DWORD code = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (code == ERROR_FILE_NOT_FOUND) {
    file = CreateFileW(wide.c_str(), GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    code = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    check = OutputCreated;
  }
  if (file == INVALID_HANDLE_VALUE) {
    if (code == ERROR_ACCESS_DENIED && IsFolder(wide)) *error = std::strerror(EISDIR);
    else Fail(error, code);
    return OutputRefused;
  }
  CloseHandle(file);
  return check;
}

bool RemoveFile(const char* path) { return DeleteFileW(WidePath(path).c_str()) != FALSE; }

// The volume and file index that name one file, whatever path leads to it.
static bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  // No access asked: only the identity is read. Backup semantics let a folder be opened too.
  HANDLE file = CreateFileW(WidePath(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, info) != FALSE;
  CloseHandle(file);
  return known;
}

bool SameFile(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return FileIdentity(a, &first) && FileIdentity(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}
