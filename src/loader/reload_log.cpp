#include "loader/reload_log.h"

#include "platform/log_queue.h"

void LogWaiting() { LogPrint("waiting\n"); }

void LogProgramText(const char* text) { LogPrint("============\n%s\n============\n", text); }

void LogLoadError(const char* name) { LogPrint("err = %s\n", name); }

void LogCodeSize(uint64_t size) { LogPrint("size = %llu\n", (unsigned long long)size); }

void LogRollback() { LogPrint("rollback = previous program\n"); }
