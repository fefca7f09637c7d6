// The end of the process, and the fatal message that precedes an unsurvivable start-up failure.
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/log_queue.h"
#include "platform/process.h"

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void ArgumentsInUtf8(int*, char***) {}

void ExitProcess(int code) {
  // A reader who does not read gets a moment, not a hang: the writer thread ends with the process.
  FlushLog(LogFlushLimitMs);
  std::fflush(stdout);
  _exit(code);
}

void FailFatally(const char* text) {
  // Standard error first: there may be no display for the message box.
  ErrorPrint("Fatal error: %s\n", text);
  FlushLog(LogFlushLimitMs);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Fatal error", text, nullptr);
  ExitProcess(1);
}

void SetStandardStreamsBinary() {}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO); }
