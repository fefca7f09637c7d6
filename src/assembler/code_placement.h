// Placing a program's code in CodeArea so that a debugger attached to the process (gdb, LLDB)
// knows it: its labels, its source lines and its stack frames, load after load.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/code_span.h"

struct PlacedProgram {
  const uint8_t* code;  // the assembled bytes, not yet in CodeArea
  uint64_t size;
  const std::vector<CodeSpan>* spans;
  const std::vector<CodeLabel>* labels;
  const char* text;      // the text that was assembled
  std::string fileName;  // the program file's name, which source-line breakpoints use
};

// Writes the code into CodeArea. A debugger's breakpoints are moved off the old code before the
// new bytes land and into the new code after, so that none puts an old byte back into new code.
// With no debugger watching, the program is described only by RegisterPlacedProgram. The code
// and the lists the program points to must stay as they are until then.
void PlaceProgram(const PlacedProgram& program);

// Describes the program placed last to a debugger that may attach, where PlaceProgram left that
// for later: at the end of a load, once nothing waits for it.
void RegisterPlacedProgram();

// Whether the program placed last was placed with a debugger watching (whose breakpoints in it
// may then stop it for as long as the person at the debugger likes).
bool PlacedUnderDebugger();

// The name a debugger gives the program now loading: the program file's (codeFileName), else
// "program.s".
std::string CodeFileNameForDebugger();
