// The loader tests' steps on files (tests/loader/file_steps.h) on Windows.
#include <windows.h>

#include <filesystem>

#include "file_steps.h"

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// No real permission bits are read: an existing path gives 0700, a missing one 0.
unsigned ModeOf(const std::string& path) { return Exists(path) ? 0700 : 0; }

bool MoveOver(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move would fail when `to` already exists.
  return MoveFileExW(std::filesystem::path(from).wstring().c_str(),
                     std::filesystem::path(to).wstring().c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// The lock is an ordinary file with `owner` as its content.
void MakeEditorLock(const std::string& path, const std::string& owner) { WriteFile(path, owner); }
