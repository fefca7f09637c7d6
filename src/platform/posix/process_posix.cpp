// The end of the process and its standard streams.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/log_queue.h"
#include "platform/process.h"

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void ArgumentsInUtf8(int*, char***) {}

void EndProcess(int code) {
  // A reader who does not read gets a moment, not a hang: the writer thread ends with the process.
  FlushLog(LogFlushLimitMs);
  std::fflush(stdout);
  _exit(code);
}

void SetStandardStreamsBinary() {}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO); }
