// The reload log on standard output, what tools and tests read of every load, in the same words
// for zuno, zuno-as and zuno-run: the text between separator lines, then its result line.
#pragma once
#include <cstdint>

void LogWaiting();                      // "waiting": the watcher waits for the next save
void LogProgramText(const char* text);  // the text as it was read, between two separator lines
void LogLoadError(const char* name);    // "err = NAME": the text placed no code
void LogCodeSize(uint64_t size);        // "size = N": the code that runs now
void LogRollback();                     // "rollback = previous program"
