// The end of the process and its standard streams.
#include <errno.h>
#include <fcntl.h>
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

void OpenMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, since those below it are open by now.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void ArgumentsInUtf8(int*, char***) {}

void EndProcess(int code) {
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

void SetStandardStreamsBinary() {}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO); }
