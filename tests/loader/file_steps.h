// The loader tests' steps on files beyond writing and reading them whole (tests/support).
#pragma once
#include <string>

#include "file_text.h"
#include "temp_folder.h"

bool Exists(const std::string& path);
unsigned ModeOf(const std::string& path);  // permission bits
// Renames `from` to `to`, replacing a file there, as editors that save by rename do; false when
// it cannot.
bool MoveOver(const std::string& from, const std::string& to);
// The lock file an editor (Emacs) keeps beside the file it edits: a link on Linux, a small file on
// Windows.
void MakeEditorLock(const std::string& path, const std::string& owner);
