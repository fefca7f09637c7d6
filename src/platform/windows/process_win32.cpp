// The end of the process, and the fatal message.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log_queue.h"
#include "platform/process.h"
#include "platform/windows/console_win32.h"
#include "platform/windows/text_win32.h"

// Windows has no signal for a reader that went away: the write fails and the line is lost.
void IgnoreBrokenPipes() {}

void ArgumentsInUtf8(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return;  // the ANSI ones are better than none
  texts.clear();
  for (int i = 0; i < count; i++) texts.push_back(NarrowText(wide[i]));
  LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argc = count;
  *argv = pointers.data();
}

void SetStandardStreamsBinary() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  RelayConsoleStreams();
}

void OpenMissingStandardStreams() {
  std::FILE* streams[] = {stdin, stdout, stderr};
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) >= 0) continue;
    if (std::freopen("NUL", fd == 0 ? "rb" : "wb", streams[fd]) && _fileno(streams[fd]) == fd) {
      // The process's standard handle too, for code that writes through it.
      SetStdHandle(fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE,
                   (HANDLE)_get_osfhandle(fd));
    }
  }
}

void EndCopyOfProcess(const char* text, int code) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)strlen(text), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), (UINT)code);
  for (;;) {
  }
}

void EndProcess(int code) {
  // A reader who does not read gets a moment, not a hang. The writer may then be inside a write
  // that never returns: ending the process without the C library's own flush is then the one way
  // that cannot wait for it.
  if (!FlushLog(LogFlushLimitMs)) TerminateProcess(GetCurrentProcess(), (UINT)code);
  std::fflush(stdout);
  std::fflush(stderr);
  FinishConsoleStreams();
  ::ExitProcess((UINT)code);
}

// A program of the GUI subsystem (zuno.exe) may have nobody to read its standard error; a console
// program (zuno-as.exe, zuno-run.exe, the tests) has, and may run where no one can close a box.
static bool IsWindowProgram() {
  auto base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

void FailFatally(const char* text) {
  // Standard error first, as on Linux: the message box waits for someone to close it.
  ErrorPrint("Fatal error: %s\n", text);
  FlushLog(LogFlushLimitMs);
  if (IsWindowProgram()) MessageBoxA(nullptr, text, "Fatal error", MB_OK);
  EndProcess(1);
}

// A console takes escape sequences only once asked to; one that cannot has no progress line.
bool ErrorStreamIsTerminal() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!error || error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode)) return false;
  return SetConsoleMode(error, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
