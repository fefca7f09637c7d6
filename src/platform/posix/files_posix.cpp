// Files and folders over POSIX calls.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/files.h"
#include "platform/posix/file_access_posix.h"
#include "platform/posix/rename_without_replacing.h"

static bool Fail(std::string* error, int code) {
  *error = strerror(code);
  return false;
}

// One read() of up to `capacity` bytes, again when a signal came first; -1 on error. For a regular
// file a count short of `capacity` is its end: reading on from there would join the start of one
// save to the end of the next when an editor rewrites the file in place meanwhile.
static ssize_t ReadOnce(int fd, char* buffer, size_t capacity) {
  for (;;) {
    ssize_t got = read(fd, buffer, capacity);
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

static FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.known = true;
  stamp.volume = (uint64_t)info.st_dev;
  stamp.file = (uint64_t)info.st_ino;
  stamp.length = (uint64_t)info.st_size;
  stamp.written = (uint64_t)info.st_mtim.tv_sec * 1000000000u + (uint64_t)info.st_mtim.tv_nsec;
  return stamp;
}

FileStamp ReadFileStamp(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? StampOf(info) : FileStamp{};
}

bool ReadFileStart(const char* path, char* buffer, size_t capacity, size_t* count, bool* longer,
                   std::string* error, uint64_t* length, FileStamp* stamp, FileAccess* access,
                   bool* held) {
  *count = 0;
  *longer = false;
  if (held) *held = false;
  // O_NONBLOCK: a FIFO put in the file's place must not hang the caller in open().
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(error, errno);
  struct stat info;
  int code = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (code != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    if (code != 0) return Fail(error, code);
    *error = "not a regular file";
    return false;
  }
  if (stamp) *stamp = StampOf(info);
  if (access) *access = AccessOfDescriptor(fd, path);
  ssize_t got = ReadOnce(fd, buffer, capacity);
  // Only a full buffer asks whether there is more: a file that grew after a short read is a
  // newer save, which brings a load of its own.
  char extra;
  ssize_t more = got < 0 || (size_t)got < capacity ? 0 : ReadOnce(fd, &extra, 1);
  code = errno;
  close(fd);
  if (got < 0 || more < 0) return Fail(error, code);
  *count = (size_t)got;
  *longer = more > 0;
  if (length && *longer) *length = std::max<uint64_t>((uint64_t)info.st_size, capacity + 1);
  return true;
}

static bool WriteFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= (size_t)put;
  }
  return true;
}

static std::string FolderOf(const char* path) {
  std::string folder = path;
  size_t slash = folder.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
}

// A new file for writing at `path`; one left behind by an earlier run of this process id goes.
static int CreateTemporary(const std::string& path) {
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0) fd = open(path.c_str(), flags, 0666);
  return fd;
}

// Writes all of `data` into `fd` and closes it; false with the reason in `error`.
static bool WriteAndClose(int fd, const char* data, size_t size, std::string* error) {
  bool written = WriteFully(fd, data, size) && fsync(fd) == 0;
  int code = errno ? errno : EIO;
  if (close(fd) != 0 && written) {
    written = false;
    code = errno;
  }
  return written || Fail(error, code);
}

CreateFileResult CreateFileOnce(const char* path, const char* data, size_t size, std::string* error) {
  error->clear();
  struct stat info;
  if (lstat(path, &info) == 0) return FileExisted;
  // Written under a temporary name first, so that a full disk leaves no empty or short file.
  std::string temp = FolderOf(path) + "/.zuno-new-" + std::to_string(getpid());
  int fd = CreateTemporary(temp);
  if (fd < 0) {
    Fail(error, errno);
    return FileNotCreated;
  }
  if (!WriteAndClose(fd, data, size, error)) {
    unlink(temp.c_str());
    return FileNotWritten;
  }
  int code = RenameWithoutReplacing(temp.c_str(), path);
  unlink(temp.c_str());
  if (code == 0) return FileCreated;
  if (code == EEXIST) return FileExisted;
  Fail(error, code);
  return FileNotCreated;
}

static bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolders(const std::string& path, unsigned mode, std::string* error) {
  if (IsFolder(path)) return true;
  // Walk down from the root, creating each missing component.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string part = path.substr(0, end);
    if (!part.empty() && mkdir(part.c_str(), (mode_t)mode) != 0 && errno != EEXIST)
      return Fail(error, errno);
    if (end == std::string::npos) break;
  }
  if (IsFolder(path)) return true;
  return Fail(error, ENOTDIR);
}

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share when HOME is one: a relative
// path would name a different folder for every folder ZUNO is started in.
std::string UserDataFolder(std::string* error) {
  std::string home;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* userHome = std::getenv("HOME");
  if (dataHome && dataHome[0] == '/') {
    home = dataHome;
  } else if (userHome && userHome[0] == '/') {
    home = std::string(userHome) + "/.local/share";
  } else {
    *error = !userHome ? "HOME is not set" : !userHome[0] ? "HOME is empty"
             : "HOME is not an absolute path: " + std::string(userHome);
    return "";
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

std::string JoinPath(const std::string& folder, const char* name) {
  return folder + (folder == "/" ? "" : "/") + name;
}

OutputCheck ProbeOutputFile(const char* path, std::string* error) {
  // O_NONBLOCK: a FIFO without a reader is refused rather than waited for.
  int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  OutputCheck check = OutputWritable;
  if (fd < 0 && errno == ENOENT) {
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    check = OutputCreated;
    // A link to a missing file: its target is made as the real write will make it.
    if (fd < 0 && errno == EEXIST) {
      fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
      check = OutputWritable;
    }
  }
  if (fd < 0) {
    Fail(error, errno);
    return OutputRefused;
  }
  close(fd);
  return check;
}

bool RemoveFile(const char* path) { return unlink(path) == 0; }

bool SameFile(const char* a, const char* b) {
  struct stat first, second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}
