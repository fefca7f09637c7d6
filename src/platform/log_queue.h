// Standard output (the reload log, the watcher's lines) and standard error (messages for the
// person at the keyboard) through one bounded queue that a writer thread empties in order, so
// that a reader who stops (a terminal in XOFF, a pager nobody scrolls, a console with a
// selection) never stops the thread that prints.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/stream_write.h"

// Starts the writer thread. Until then, and in programs that never start it, each whole line is
// written at once through the C library's streams, in the caller's thread.
void StartLogWriter();

// Takes `size` bytes for `stream` and never waits for the reader. Only whole lines are passed on,
// in the order their ends arrived, so a line on one stream is never cut by the other: a partial
// line waits for its end (or for FlushLog). A line that finds the queue full is dropped; once the
// queue has room again, a line on standard error says how many were lost.
void WriteLog(LogStream stream, const char* text, size_t size);

// Holds the whole lines written to `stream` from now on, until ReleaseLog passes them on in one
// piece: a reader then gets a reload's echo and its result line in one read. A line to the other
// stream, where both lead to one place, releases them first, so the order between them stays.
void HoldLog(LogStream stream);
void ReleaseLog(LogStream stream);

// The C library's printf is the GNU one on both hosts (MinGW's own with C++); GCC for MinGW
// checks plain `printf` formats as Microsoft's, which lack %zu. Clang knows only `printf`.
#if defined(__clang__)
#define ZUNO_PRINTF __printf__
#else
#define ZUNO_PRINTF gnu_printf
#endif

// printf into WriteLog: standard output (the log whose lines tools read) and standard error.
[[gnu::format(ZUNO_PRINTF, 1, 2)]] void LogPrint(const char* format, ...);
[[gnu::format(ZUNO_PRINTF, 1, 2)]] void ErrorPrint(const char* format, ...);

// Passes on every partial line as it is and waits at most `timeoutMs` for the writer to write
// everything queued. True when all of it was written. For the end of the process.
bool FlushLog(uint32_t timeoutMs);

// How long the end of the process waits for a reader who does not read.
constexpr uint32_t LogFlushLimitMs = 500;
