// The steps of one load, the same in zuno, zuno-as and zuno-run: the text echoed into the reload
// log, the size check, the carriage-return warning, the assembly of what follows a byte-order
// mark, the result line and EventLoad. The tools differ only in the hooks they run around them.
#pragma once
#include <cstdint>

#include "assembler/assemble.h"
#include "loader/program_text.h"

struct LoadHooks {
  bool echoText = true;  // the text between separator lines before its result
  // Assembles `text`: the error name, or null with the code's size in `size`.
  const char* (*assemble)(const char* text, uint64_t* size, AssemblyDiagnostic* diagnostic) = nullptr;
  // A text that placed no code, after its error line and before its diagnostic on stderr.
  void (*refused)(const char* errorName, const AssemblyDiagnostic& diagnostic) = nullptr;
  // After a good assembly, before EventLoad: false ends the load there, with no size line.
  bool (*placed)(uint64_t size) = nullptr;
  // Greets the new code with EventLoad; its size line is owed until it returns (a rollback
  // prints it first). Null where nothing runs: the size line follows the assembly at once.
  void (*eventLoad)(uint64_t size) = nullptr;
  // The log's lines of the load reach its reader together, once the load is over (the window's
  // log, read by tools: one read instead of one for the echo and one for the result).
  bool logAsOne = false;
  // The program is described to a debugger that may attach later by the main loop, after its
  // next wait (AddLoaderHooks), not at the end of the load: on a busy machine the reader of the
  // log gets the processor first.
  bool describeLater = false;
};

// A program's text as it was read: `text` is zero-terminated, `read` and `length` as
// ReadProgramText gives them; `name` is what messages call it (its path, "<stdin>").
struct LoadInput {
  const char* name;
  const char* text;
  ProgramRead read;
  uint64_t length;
};

enum LoadResult {
  LoadRefused,  // too long or did not assemble: its error line and diagnostic are out
  LoadHeld,     // assembled, and `placed` stopped it before EventLoad
  LoadRan,      // assembled, greeted by EventLoad (where there is one), its size line out
};

// Runs the steps on a text that was read (not TextNotRead). `size` receives the code's size.
LoadResult RunLoadSteps(const LoadHooks& hooks, const LoadInput& input, uint64_t* size);
