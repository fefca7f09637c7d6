// Real temporary folders and small file helpers for the loader tests.
#pragma once
#include <string>

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it by RemoveTree.
std::string MakeTempFolder();
void RemoveTree(const std::string& path);

void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
unsigned ModeOf(const std::string& path);  // permission bits
// Renames `from` to `to`, replacing a file there, as editors that save by rename do; false when
// it cannot.
bool MoveOver(const std::string& from, const std::string& to);
// The lock file an editor (Emacs) keeps beside the file it edits: a link on Linux, a small file on
// Windows.
void MakeEditorLock(const std::string& path, const std::string& owner);
