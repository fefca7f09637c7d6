// The loader tests' temporary folders and file helpers (tests/loader/temp_folder.h) on Windows.
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "temp_folder.h"

// Process id plus a counter keep names apart between processes and calls: process 4120 gets
// zuno-loader-4120-1, then zuno-loader-4120-2.
std::string MakeTempFolder() {
  static unsigned serial;
  wchar_t base[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, base)) throw std::runtime_error("no temporary folder");
  std::filesystem::path folder = std::filesystem::path(base) /
      ("zuno-loader-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
  std::error_code ignored;
  // Process ids are reused, and create_directories returns false for a folder that already exists,
  // so a leftover would make the next line throw.
  std::filesystem::remove_all(folder, ignored);
  if (!std::filesystem::create_directories(folder)) throw std::runtime_error("cannot make " + folder.string());
  return folder.string();
}

// Errors are dropped: a file still held open may stay behind without an exception.
void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// No permissions are read: anything that exists gives 0700, a missing path 0.
unsigned ModeOf(const std::string& path) { return Exists(path) ? 0700 : 0; }

// Replaces an existing file; without MOVEFILE_COPY_ALLOWED a move to another volume returns false.
bool MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExW(std::filesystem::path(from).wstring().c_str(),
                     std::filesystem::path(to).wstring().c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void MakeEditorLock(const std::string& path, const std::string& owner) { WriteFile(path, owner); }
