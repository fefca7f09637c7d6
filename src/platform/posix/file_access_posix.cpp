// Who can change a file or folder, from fstat and the user and group databases.
#include "platform/posix/file_access_posix.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

// `path` as one shell word, so that the remedy can be pasted as it stands.
static std::string ShellWord(const std::string& path) {
  bool plain = !path.empty();
  for (char c : path)
    if (!isalnum((unsigned char)c) && !strchr("/._-+,:@%=", c)) plain = false;
  if (plain) return path;
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

FileAccess AccessFromOwnerAndMode(const OwnerAndMode& facts, uid_t user, const std::string& path) {
  FileAccess access;
  access.known = true;
  access.ownerTrusted = facts.owner == user || facts.owner == 0;
  if (!access.ownerTrusted) access.ownerName = facts.ownerName;
  bool groupWrites = (facts.mode & S_IWGRP) && facts.groupHoldsOthers;
  access.othersMayWrite = groupWrites || (facts.mode & S_IWOTH);
  char mode[16];
  snprintf(mode, sizeof mode, "mode %04o", (unsigned)(facts.mode & 07777));
  access.writers = mode;
  access.onlyOwnersRemove = S_ISDIR(facts.mode) && (facts.mode & S_ISVTX);
  access.remedy = "chmod go-w " + ShellWord(path);
  return access;
}

// One entry of a user or group lookup, in a buffer that grows until it fits.
template <typename Entry, typename Key, typename Lookup>
static bool LookUp(Lookup lookup, Key key, Entry* entry, std::vector<char>* buffer) {
  buffer->resize(1024);
  for (;;) {
    Entry* found = nullptr;
    int code = lookup(key, entry, buffer->data(), buffer->size(), &found);
    if (code != ERANGE || buffer->size() > (1u << 20)) return code == 0 && found;
    buffer->resize(buffer->size() * 2);
  }
}

static std::string UserName(uid_t uid) {
  passwd entry;
  std::vector<char> buffer;
  if (LookUp(getpwuid_r, uid, &entry, &buffer)) return entry.pw_name;
  return "user id " + std::to_string(uid);
}

// Someone besides `user` and root may use the group's rights: a member, or a user whose own group
// it is. A member the database does not know counts as someone else.
static bool GroupHoldsOthers(gid_t gid, uid_t user) {
  group entry;
  std::vector<char> buffer;
  if (LookUp(getgrgid_r, gid, &entry, &buffer)) {
    for (char** member = entry.gr_mem; *member; member++) {
      passwd person;
      std::vector<char> personBuffer;
      if (!LookUp(getpwnam_r, (const char*)*member, &person, &personBuffer)) return true;
      if (person.pw_uid != user && person.pw_uid != 0) return true;
    }
  }
  // The walk through the user database has one position per process: one walk at a time (a
  // reload reads on the watcher's thread, start-up on the main thread).
  static std::mutex walking;
  std::lock_guard<std::mutex> lock(walking);
  bool others = false;
  setpwent();
  while (passwd* person = others ? nullptr : getpwent())
    others = person->pw_gid == gid && person->pw_uid != user && person->pw_uid != 0;
  endpwent();
  return others;
}

static FileAccess Unknown(int code) {
  FileAccess unknown;
  unknown.reason = strerror(code);
  return unknown;
}

// `fd` is the open file, or -1 when only its name could be looked at: then an access list is
// taken to be there.
static FileAccess AccessOfStat(const struct stat& info, int fd, const std::string& path) {
  uid_t user = geteuid();
  OwnerAndMode facts;
  facts.owner = info.st_uid;
  facts.mode = info.st_mode;
  if (info.st_uid != user && info.st_uid != 0) facts.ownerName = UserName(info.st_uid);
  if (info.st_mode & S_IWGRP)
    facts.groupHoldsOthers = fd < 0 || HasAccessList(fd) || GroupHoldsOthers(info.st_gid, user);
  return AccessFromOwnerAndMode(facts, user, path);
}

FileAccess AccessOfDescriptor(int fd, const std::string& path) {
  struct stat info;
  return fstat(fd, &info) == 0 ? AccessOfStat(info, fd, path) : Unknown(errno);
}

// A folder the user may pass through but not list is looked at by its name.
FileAccess FolderAccess(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    FileAccess access = AccessOfDescriptor(fd, path);
    close(fd);
    return access;
  }
  struct stat info;
  if (errno != EACCES) return Unknown(errno);
  if (stat(path.c_str(), &info) != 0) return Unknown(errno);
  return AccessOfStat(info, -1, path);
}
