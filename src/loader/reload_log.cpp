/*
 * Formats the reload log's lines and passes them to the log queue.
 */
#include "loader/reload_log.h"

#include <string>

#include "platform/log_queue.h"

void LogWaiting() { LogPrint("waiting\n"); }

// Copied, not formatted: the text is up to 8 KB.
void LogProgramText(const char* text) {
  static const char separator[] = "============\n";
  std::string log = separator;
  log += text;
  // Added even after a final line feed, so that the closing separator starts its own line.
  log += '\n';
  log += separator;
  WriteLog(LogOut, log.data(), log.size());
}

void LogLoadError(const char* name) { LogPrint("err = %s\n", name); }

void LogCodeSize(uint64_t size) { LogPrint("size = %llu\n", (unsigned long long)size); }

void LogRollback() { LogPrint("rollback = previous program\n"); }
