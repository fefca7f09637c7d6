// The end of the process, and the fatal message that precedes an unsurvivable start-up failure.
#include <SDL.h>
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/log_queue.h"
#include "platform/process.h"

bool brokenPipesIgnored;

void IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
  brokenPipesIgnored = true;
}

void ArgumentsInUtf8(int*, char***) {}

void ExitProcess(int code) {
  // A reader who does not read gets a moment, not a hang: the writer thread ends with the process.
  FlushLog(LogFlushLimitMs);
  std::fflush(stdout);
  _exit(code);
}

void EndCopyOfProcess(const char* text, int code) {
  for (size_t size = std::strlen(text); size;) {
    ssize_t written = write(STDERR_FILENO, text, size);
    if (written <= 0 && errno != EINTR) break;
    if (written > 0) text += written, size -= (size_t)written;
  }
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
