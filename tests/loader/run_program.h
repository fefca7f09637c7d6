// Runs a program to its end with its output captured.
#pragma once
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments);
