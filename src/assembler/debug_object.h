// An ELF object that describes a program as placed in memory, for a debugger: a symbol per label,
// a line table, and call-frame information that follows rsp, so gdb and LLDB can name, step and
// unwind the program's code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/code_span.h"

struct DebugObjectProgram {
  const uint8_t* code;                   // the `size` bytes assembled for `base`
  uint64_t size;
  uint64_t base;                         // where the code sits (sections are never relocated)
  const std::vector<CodeSpan>* spans;    // the bytes of each statement, with its line
  const std::vector<CodeLabel>* labels;  // in address order
  std::string sourcePath;                // the file the line table names
};

// With `withCode` the bytes go into .text (a file for objdump or gdb); without it .text holds
// no bytes (a debugger reads a running program's code from its memory).
std::vector<uint8_t> BuildDebugObject(const DebugObjectProgram& program, bool withCode);

// The path a line table names for `file`: absolute, so that a debugger started in any folder
// finds the text ("<stdin>" stays as it is).
std::string SourcePathForDebugger(const char* file);
