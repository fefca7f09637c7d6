// Where pictures go, and the file calls that writing them safely needs, over POSIX.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"

// O_EXCL makes the open fail with EEXIST when the name is taken, so a picture already there is
// never overwritten. On null, errno says why.
std::FILE* OpenNewFile(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    // close and unlink may change errno, so the reason fdopen failed is kept across them. The
    // unlink removes only the empty file this call has just made.
    int code = errno;
    close(fd);
    unlink(path);
    errno = code;
  }
  return stream;
}

bool TruncateFile(std::FILE* stream, uint64_t size) {
  // ftruncate leaves the file position alone; without the seek, a write after shrinking would
  // start past the new end and leave a gap of zeros.
  return ftruncate(fileno(stream), off_t(size)) == 0 && fseeko(stream, off_t(size), SEEK_SET) == 0;
}

static bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, as xdg-user-dir reads it: a quoted
// value that is absolute or starts with $HOME/. Empty when the file does not say.
static std::string FolderFromUserDirs(const std::string& home) {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string config = configHome && configHome[0] == '/' ? configHome : home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line, found;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(file, line)) {
    // A line holding the 18-character key alone also ends in a quote, its opening one; without the
    // size test the length below would be 18 - 18 - 1 and wrap round.
    if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // substr(5) keeps the slash: "$HOME/Art" with home /home/u gives /home/u/Art. A later matching
    // line replaces an earlier one.
    if (value.compare(0, 6, "$HOME/") == 0) found = home + value.substr(5);
    else if (value == "$HOME") found = home;
    else if (!value.empty() && value[0] == '/') found = value;
  }
  return found;
}

std::string UserPicturesFolder(std::string* error) {
  const char* homeVariable = std::getenv("HOME");
  std::string home = homeVariable && homeVariable[0] == '/' ? homeVariable : "";
  std::string folder = home.empty() ? "" : FolderFromUserDirs(home);
  const char* named = std::getenv("XDG_PICTURES_DIR");
  // The environment variable counts only when the file gave nothing.
  if (folder.empty() && named && named[0] == '/') folder = named;
  if (folder.empty() && !home.empty()) folder = IsFolder(home + "/Pictures") ? home + "/Pictures" : home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) *error = "HOME is not set, and no pictures folder is named";
  return folder;
}
