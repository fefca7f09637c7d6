#include "temp_folder.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

std::string MakeTempFolder(const std::string& name) {
  static unsigned serial;
  wchar_t base[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, base)) throw std::runtime_error("no temporary folder");
  std::filesystem::path folder = std::filesystem::path(base) /
      (name + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
  RemoveTree(folder.string());
  if (!std::filesystem::create_directories(folder)) throw std::runtime_error("cannot make " + folder.string());
  return folder.string();
}

// Each entry is tried once, children first. std::filesystem::remove_all can go round for ever
// under Wine on a file that a process just ended still had open (the log of a stopped host).
static void RemoveEntry(const std::filesystem::path& path, int depth) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!error && std::filesystem::is_directory(status) && depth < 32) {
    std::vector<std::filesystem::path> children;
    for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error))
      children.push_back(entry->path());
    for (const std::filesystem::path& child : children) RemoveEntry(child, depth + 1);
    RemoveDirectoryW(path.wstring().c_str());
  } else {
    SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.wstring().c_str());
  }
}

void RemoveTree(const std::string& path) { RemoveEntry(std::filesystem::path(path), 0); }
