// Runs a program to its end with its output captured.
#pragma once
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Standard input is a pipe that carries `input` and then ends. Standard output goes to
// `outPath` when one is given (run.out then stays empty), else into run.out. The program gets no
// environment (in particular no DISPLAY) unless `keepEnvironment`.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& input = "", const std::string& outPath = "",
                      bool keepEnvironment = false);
