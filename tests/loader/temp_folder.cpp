/*
 * Makes, inspects and clears real files for tests: a setup step that fails throws, while the
 * checks answer false or 0.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

std::string MakeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/zuno-loader-XXXXXX";
  // mkdtemp writes the chosen name over the X's in pattern itself, so the string returned is the
  // real folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  // Restore permissions that a test took away, so that everything can go.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

bool Exists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so one whose target is missing, as MakeEditorLock may make, still
  // counts.
  return lstat(path.c_str(), &info) == 0;
}

unsigned ModeOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  // Drops the file type bits: 0100600, a regular file, gives 0600.
  return info.st_mode & 07777;
}

bool MoveOver(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

void MakeEditorLock(const std::string& path, const std::string& owner) {
  if (symlink(owner.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot link " + path);
}
