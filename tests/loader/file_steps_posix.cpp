/*
 * Answers questions about paths and changes them through direct POSIX calls.
 */
#include "file_steps.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

bool Exists(const std::string& path) {
  struct stat info;
  // lstat looks at a link itself, so a lock from MakeEditorLock counts as present even when its
  // target does not exist.
  return lstat(path.c_str(), &info) == 0;
}

unsigned ModeOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

bool MoveOver(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

void MakeEditorLock(const std::string& path, const std::string& owner) {
  if (symlink(owner.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot link " + path);
}
