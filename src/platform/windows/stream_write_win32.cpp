// Standard output and error as the handles behind the C library's streams (a console that
// zuno.exe attached itself to is reached through CONOUT$, not the process's standard handles).
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/stream_write.h"
#include "platform/windows/console_win32.h"

// Whether a stream's handle is a console, asked once per handle: the question is a server call
// under Wine, and the handle behind a stream stays the same for the run. Each stream has one
// writer thread, which alone reads and sets its entry.
struct StreamKind {
  HANDLE handle = nullptr;
  bool console = false;
};
static StreamKind streamKinds[2];

static bool IsConsole(LogStream stream, HANDLE handle) {
  StreamKind& kind = streamKinds[stream];
  if (kind.handle != handle) {
    DWORD mode = 0;
    kind.console = GetConsoleMode(handle, &mode) != FALSE;
    kind.handle = handle;
  }
  return kind.console;
}

bool WriteStandardStream(LogStream stream, const char* data, size_t size) {
  int fd = _fileno(stream == LogOut ? stdout : stderr);
  if (fd < 0) return false;
  HANDLE handle = (HANDLE)_get_osfhandle(fd);
  // A program of the windows subsystem without a console has -2 there.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || handle == (HANDLE)-2) return false;
  if (IsConsole(stream, handle)) return WriteConsoleUtf8(handle, data, size);
  while (size > 0) {
    DWORD written = 0;
    DWORD chunk = size > 65536 ? 65536 : (DWORD)size;
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

static HANDLE StreamHandle(std::FILE* file) {
  int fd = _fileno(file);
  return fd < 0 ? INVALID_HANDLE_VALUE : (HANDLE)_get_osfhandle(fd);
}

// The same handle, one console, or one file (by volume and index); a pipe shared by `2>&1`
// cannot be told from two pipes, and counts as two places.
bool StandardStreamsShareOnePlace() {
  HANDLE out = StreamHandle(stdout), err = StreamHandle(stderr);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return false;
  if (out == err) return true;
  DWORD mode;
  if (GetConsoleMode(out, &mode) && GetConsoleMode(err, &mode)) return true;
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!GetFileInformationByHandle(out, &a) || !GetFileInformationByHandle(err, &b)) return false;
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

const char* LastStreamWriteFailure() { return "the write failed"; }

// A console or pipe write can wait for its reader, and nothing asks it not to: all of it goes
// through the writer thread.
size_t WriteStandardStreamAtOnce(LogStream, const char*, size_t) { return 0; }
