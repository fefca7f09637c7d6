// The writer thread's one way out: bytes to the process's standard output or error, as they are.
#pragma once
#include <cstddef>
#include <cstdint>

enum LogStream : uint8_t { LogOut, LogErr };

// Writes all `size` bytes to `stream`, waiting for the reader as long as it takes (Windows: a
// console gets the UTF-8 text as UTF-16). False when the stream cannot take them (its reader has
// gone, there is no such stream): the bytes are lost.
bool WriteStandardStream(LogStream stream, const char* data, size_t size);
