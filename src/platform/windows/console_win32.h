// The console as a place for text. A console shows UTF-16 (WriteConsoleW); bytes written to it
// (WriteFile, the C library) are read in its own code page, so UTF-8 would show garbled ("café"
// as "caf├®" in code page 850). And a console handle is told from a file only by GetConsoleMode,
// which needs read access.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdio>

// Writes the UTF-8 `data` to `console` as UTF-16; false when the console takes none.
bool WriteConsoleUtf8(HANDLE console, const char* data, size_t size);

// Puts the console this process is attached to behind `stream` (stdout or stderr): CONOUT$,
// opened for reading and writing. False when there is none.
bool OpenConsoleStream(std::FILE* stream);

// For a console program: each of standard output and error that is a console becomes a pipe that
// a thread empties into that console as UTF-16, so that the C library's UTF-8 shows as text;
// a pipe or a file keeps the bytes as they are. Undone, with everything written shown, by
// FinishConsoleStreams (also at exit).
void RelayConsoleStreams();
void FinishConsoleStreams();
