// The process as a whole: its clock, its end, and the fatal message.
#pragma once
#include <cstdint>

#include "platform/standard_streams.h"

// Monotonic nanoseconds since the system started (Windows: QueryPerformanceCounter, set once
// against GetTickCount64), for deciding when time is up: finer than a millisecond.
uint64_t ClockNanoseconds();

// The millisecond clock of a ClockNanoseconds reading, reduced to 32 bits (wraps at 2^32): the
// value guest code sees. Whole milliseconds are cut, never rounded, so two readings at least N ms
// apart are also at least N apart in this clock.
inline uint32_t TickCountAt(uint64_t nanoseconds) { return (uint32_t)(nanoseconds / 1000000); }

// TickCountAt(ClockNanoseconds()).
uint32_t TickCountNow();

// A write to standard output or error whose reader has gone (`zuno | head`, a closed `less`)
// fails, and the line is lost, instead of ending the process.
void IgnoreBrokenPipes();

// The command line's arguments in UTF-8, for the tools that take file names: Linux leaves argv
// as it is; Windows reads the wide command line, since argv holds the names in the ANSI code
// page, where `café.s` or a folder named `José` may have no spelling at all.
void ArgumentsInUtf8(int* argc, char*** argv);

// Flushes standard output and ends the process with `code`, tearing nothing down.
[[noreturn]] void EndProcess(int code);

// Writes `text` straight to standard error and ends the process with `code` at once, running
// nothing else: for a copy of the process made by guest code (fork), which has none of ZUNO's
// threads and shares all its descriptors.
[[noreturn]] void EndCopyOfProcess(const char* text, int code);

// Shows `text` in a message box captioned "Fatal error" and on standard error, then EndProcess(1).
[[noreturn]] void FailFatally(const char* text);

// Standard input, output and error carry the bytes as they are, line ends unchanged (Windows
// would add a carriage return before each line feed written, and drop those read). A console
// among them shows the UTF-8 text as text (Windows: through WriteConsoleW).
void SetStandardStreamsBinary();

// Whether standard error is a terminal that shows a line written over in place ("\r" and the
// erase-to-end-of-line sequence ESC [ K). On Windows: a console, made to take the sequence.
bool ErrorStreamIsTerminal();
