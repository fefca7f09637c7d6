// The reload log and the watcher's lines on standard output: one print call per line, flushed.
#pragma once

[[gnu::format(printf, 1, 2)]] void LogPrint(const char* format, ...);
