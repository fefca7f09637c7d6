// Standard output and error as file descriptors 1 and 2.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/stream_write.h"

static int lastFailure;  // only the writer threads write; a note may read it late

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
      lastFailure = written < 0 ? errno : EIO;
      return false;  // the reader has gone (EPIPE), the disk is full, or there is no such stream
    }
  }
  return true;
}

bool StandardStreamsShareOnePlace() {
  struct stat out, err;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

const char* LastStreamWriteFailure() { return std::strerror(lastFailure); }
