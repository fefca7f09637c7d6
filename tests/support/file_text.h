// Whole files written and read back, bytes as they are.
#pragma once
#include <string>

// Throws when the file cannot be written.
void WriteFile(const std::string& path, const std::string& text);
// Empty when the file cannot be read.
std::string ReadFile(const std::string& path);
