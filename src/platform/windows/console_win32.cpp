#include "platform/windows/console_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/windows/text_win32.h"

bool WriteConsoleUtf8(HANDLE console, const char* data, size_t size) {
  std::wstring text = WideText(data, size);
  const wchar_t* rest = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    DWORD chunk = left > 16384 ? 16384 : (DWORD)left;
    if (!WriteConsoleW(console, rest, chunk, &written, nullptr) || written == 0) return false;
    rest += written;
    left -= written;
  }
  return true;
}

bool OpenConsoleStream(std::FILE* stream) {
  // The C library's own open sets the stream up; its handle is write-only, so it is replaced.
  if (!std::freopen("CONOUT$", "w", stream)) return false;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return true;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
  if (fd < 0) {
    CloseHandle(console);
    return true;
  }
  _dup2(fd, _fileno(stream));
  _close(fd);
  return true;
}

// The length of the longest start of `text` that ends with a whole UTF-8 sequence: a read of the
// pipe may end inside one.
static size_t WholeSequences(const std::string& text) {
  size_t end = text.size();
  for (size_t back = 1; back <= 3 && back <= end; back++) {
    unsigned char c = (unsigned char)text[end - back];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? end - back : end;
  }
  return end;
}

struct ConsoleRelay {
  int fd = -1;          // the stream's descriptor, now the pipe's writing end
  std::FILE* stream = nullptr;
  HANDLE console = nullptr;
  std::thread thread;
};
static ConsoleRelay relays[2];

static void Relay(HANDLE pipe, HANDLE console) {
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    size_t whole = WholeSequences(pending);
    WriteConsoleUtf8(console, pending.data(), whole);
    pending.erase(0, whole);
  }
  if (!pending.empty()) WriteConsoleUtf8(console, pending.data(), pending.size());
  CloseHandle(pipe);
}

static void StartRelay(ConsoleRelay* relay, std::FILE* stream) {
  int fd = _fileno(stream);
  HANDLE handle = fd < 0 ? INVALID_HANDLE_VALUE : (HANDLE)_get_osfhandle(fd);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return;
  HANDLE self = GetCurrentProcess(), console = nullptr, readEnd = nullptr, writeEnd = nullptr;
  if (!DuplicateHandle(self, handle, self, &console, 0, FALSE, DUPLICATE_SAME_ACCESS)) return;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
    CloseHandle(console);
    return;
  }
  int pipeFd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_BINARY);
  if (pipeFd < 0 || _dup2(pipeFd, fd) != 0) {
    if (pipeFd >= 0) _close(pipeFd); else CloseHandle(writeEnd);
    CloseHandle(readEnd);
    CloseHandle(console);
    return;
  }
  _close(pipeFd);
  relay->fd = fd;
  relay->stream = stream;
  relay->console = console;
  relay->thread = std::thread(Relay, readEnd, console);
}

void RelayConsoleStreams() {
  StartRelay(&relays[0], stdout);
  StartRelay(&relays[1], stderr);
  std::atexit(FinishConsoleStreams);
}

void FinishConsoleStreams() {
  for (ConsoleRelay& relay : relays) {
    if (!relay.thread.joinable()) continue;
    std::fflush(relay.stream);
    // The console back behind the stream (a handle of its own): the relay meets the pipe's end
    // once nothing holds its writing end, and shows the rest first.
    HANDLE self = GetCurrentProcess(), back = nullptr;
    int fd = DuplicateHandle(self, relay.console, self, &back, 0, FALSE, DUPLICATE_SAME_ACCESS)
                 ? _open_osfhandle(reinterpret_cast<intptr_t>(back), _O_BINARY)
                 : -1;
    if (fd >= 0) {
      _dup2(fd, relay.fd);
      _close(fd);
    } else {
      if (back) CloseHandle(back);
      _close(relay.fd);
    }
    relay.thread.join();
    CloseHandle(relay.console);
  }
}
