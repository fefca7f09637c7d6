#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "loader/program_text.h"
#include "machine/machine_hooks.h"
#include "platform/files.h"

enum LoadOutcome {
  ProgramLoaded,     // the log shows the text and its result, as every load
  ProgramNotRead,    // the file could not be read: nothing changed, no log, no event
  ProgramMidSave,    // the file was empty, or changed while it was read, while its writer may
                     // still be at it: nothing changed
};

// Loads the program file at `path` as `file` found it: copies its text into SourceArea and runs
// the load steps (the reload log, the assembly into CodeArea and, on success, EventLoad). A file
// that could not be read changes nothing (a message on stderr). With `settled`, so does one that
// changed while it was read, and an empty one unless the read found it as `settled` describes
// it: as it was when its writer had left it alone for a while. Without, both load (at start-up,
// nobody is saving).
LoadOutcome LoadProgramRead(const std::string& path, const ProgramFileRead& file,
                            const FileStamp* settled);

// From now on `watcher` sees every text that loads (the read as it came, just before its load
// steps run): how a recording of the run keeps the loads. Null: nobody watches.
void WatchLoads(void (*watcher)(const ProgramFileRead& file));

// Reads the program file at `path` here and loads it, as at start-up.
LoadOutcome LoadProgram(const std::string& path);

// The source line (and column) of the statement whose code covers `offset` of CodeArea, from
// the last assembly into it; 0 when none does. What the fault report names.
int CodeLineAt(uint32_t offset, int* column);

// The end of the code in CodeArea (its size), and the line and column of the statement whose
// code ends there; 0 when there is no code. What the fault report of a program that ran off its
// end names.
uint32_t CodeEndAt(int* line, int* column);

// The text of source line `line` (from 1) of the program whose code is in CodeArea, cut to
// `capacity` - 1 bytes and zero-terminated; false when there is no such line. What the fault
// report quotes.
bool CodeLineText(int line, char* text, size_t capacity);

// The loader's hooks: the fault report's lines and text of the code in CodeArea, and the return
// to the last good program after a stop.
void AddLoaderHooks(MachineHooks* hooks);
