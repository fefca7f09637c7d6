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
