// The log's ways out: bytes to the process's standard output or error, as they are.
#pragma once
#include <cstddef>
#include <cstdint>

enum LogStream : uint8_t { LogOut, LogErr };

// Writes all `size` bytes to `stream`, waiting for the reader as long as it takes (Windows: a
// console gets the UTF-8 text as UTF-16). False when the stream cannot take them (its reader has
// gone, there is no such stream): the bytes are lost.
bool WriteStandardStream(LogStream stream, const char* data, size_t size);

// Writes as much of the `size` bytes as `stream` takes at once, never waiting for its reader;
// the count written. 0 where it cannot tell without waiting (a terminal) or the write fails:
// what is left is then for WriteStandardStream. Called with the log's lock held, so one at a time.
size_t WriteStandardStreamAtOnce(LogStream stream, const char* data, size_t size);

// Whether standard output and error lead to the same place (`2>&1`, one terminal or console):
// their lines then keep one order between them. False when unknown.
bool StandardStreamsShareOnePlace();

// The reason of the last write that WriteStandardStream could not finish, for the note that
// counts the lines it cost ("Broken pipe", "No space left on device").
const char* LastStreamWriteFailure();
