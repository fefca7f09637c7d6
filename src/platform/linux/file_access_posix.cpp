// Who can change a file or folder, from fstat and the user and group databases.
#include "platform/linux/file_access_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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
  bool others = false;
  setpwent();
  passwd person;
  passwd* found = nullptr;
  std::vector<char> personBuffer(4096);
  while (!others && getpwent_r(&person, personBuffer.data(), personBuffer.size(), &found) == 0 && found)
    others = person.pw_gid == gid && person.pw_uid != user && person.pw_uid != 0;
  endpwent();
  return others;
}

// An access list (setfacl) can give the group's rights to anyone: its mask shows in the group bits.
// A folder opened only as a path (O_PATH) is asked through its name in /proc.
static bool HasAccessList(int fd) {
  const char* name = "system.posix_acl_access";
  if (fgetxattr(fd, name, nullptr, 0) >= 0) return true;
  if (errno != EBADF) return false;
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return getxattr(self.c_str(), name, nullptr, 0) >= 0;
}

FileAccess AccessOfDescriptor(int fd, const std::string& path) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    FileAccess unknown;
    unknown.reason = strerror(errno);
    return unknown;
  }
  uid_t user = geteuid();
  OwnerAndMode facts;
  facts.owner = info.st_uid;
  facts.mode = info.st_mode;
  if (info.st_uid != user && info.st_uid != 0) facts.ownerName = UserName(info.st_uid);
  if (info.st_mode & S_IWGRP) facts.groupHoldsOthers = HasAccessList(fd) || GroupHoldsOthers(info.st_gid, user);
  return AccessFromOwnerAndMode(facts, user, path);
}

// O_PATH: a folder the user may pass through but not list is looked at all the same.
FileAccess FolderAccess(const std::string& path) {
  int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    FileAccess unknown;
    unknown.reason = strerror(errno);
    return unknown;
  }
  FileAccess access = AccessOfDescriptor(fd, path);
  close(fd);
  return access;
}
