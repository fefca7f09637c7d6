// Standard output and error as the handles behind the C library's streams (a console that
// zuno.exe attached itself to is reached through CONOUT$, not the process's standard handles).
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/stream_write.h"
#include "platform/windows/console_win32.h"

bool WriteStandardStream(LogStream stream, const char* data, size_t size) {
  int fd = _fileno(stream == LogOut ? stdout : stderr);
  if (fd < 0) return false;
  HANDLE handle = (HANDLE)_get_osfhandle(fd);
  // A program of the windows subsystem without a console has -2 there.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || handle == (HANDLE)-2) return false;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return WriteConsoleUtf8(handle, data, size);
  while (size > 0) {
    DWORD written = 0;
    DWORD chunk = size > 65536 ? 65536 : (DWORD)size;
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}
