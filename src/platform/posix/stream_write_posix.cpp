// Standard output and error as file descriptors 1 and 2.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stream_write.h"

bool WriteStandardStream(LogStream stream, const char* data, size_t size) {
  int fd = stream == LogOut ? STDOUT_FILENO : STDERR_FILENO;
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= (size_t)written;
    } else if (written < 0 && errno == EAGAIN) {
      // A descriptor someone else made non-blocking: wait for room as a blocking write would.
      pollfd room = {fd, POLLOUT, 0};
      poll(&room, 1, -1);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;  // the reader has gone (EPIPE), or there is no such stream
    }
  }
  return true;
}
