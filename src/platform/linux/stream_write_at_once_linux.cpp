// A write that never waits, without making the descriptor non-blocking: its status flags belong
// to the file description, which the reader's side (a shell, a pipeline) shares.
#include <errno.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/stream_write.h"

static bool cannotWriteAtOnce[2];  // the stream refuses such writes (a terminal): not asked again

size_t WriteStandardStreamAtOnce(LogStream stream, const char* data, size_t size) {
  if (cannotWriteAtOnce[stream] || size == 0) return 0;
  iovec piece{const_cast<char*>(data), size};
  for (;;) {
    ssize_t written = pwritev2(stream == LogOut ? STDOUT_FILENO : STDERR_FILENO, &piece, 1, -1, RWF_NOWAIT);
    if (written >= 0) return (size_t)written;
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) cannotWriteAtOnce[stream] = true;
    return 0;  // full (EAGAIN) or failing: the writer thread takes it, and counts a failure
  }
}
