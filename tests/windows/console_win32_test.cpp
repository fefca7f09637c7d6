// Ctrl+C in the console of zuno.exe: the handler that QuitOnInterrupt installs asks the main
// loop to quit, as closing the window does. Wine cannot show the console itself (its QuickEdit
// selection, its code page), so this checks the handler's contract: installed, and a quit
// message met by the next pump of the main thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <winternl.h>

#include <cstdio>
#include <string>

#include "platform/messages.h"
#include "platform/windows/console_win32.h"

namespace {

// Started by a parent that ignores Ctrl+C (CREATE_NEW_PROCESS_GROUP, `start /b`), the process
// inherits that: SetConsoleCtrlHandler(NULL, TRUE) as the parent's choice, made before the
// handler is installed.
TEST(WindowsConsole, CtrlCMakesTheMainLoopMeetTheQuitMessage) {
  InitMessageQueue();
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
  QuitOnInterrupt();
  ASSERT_TRUE(PumpMessages()) << "a quit message before any Ctrl+C";
  // Ctrl+C reaches every process of the console; this test's own console, made for it.
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  bool quit = false;
  for (int i = 0; i < 100 && !quit; i++) {
    WaitMessage(0, 30000000);  // 30 ms
    quit = !PumpMessages();
  }
  EXPECT_TRUE(quit) << "the main loop never met a quit message";
}

// A console of this test's own in code page 850, where UTF-8 bytes would show garbled.
void FreshConsoleIn850() {
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  ASSERT_TRUE(SetConsoleOutputCP(850));
}

// The console's line `row` as text, trailing blanks dropped.
std::wstring ConsoleLine(SHORT row) {
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  wchar_t text[80] = {};
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, text, 80, COORD{0, row}, &read);
  CloseHandle(screen);
  std::wstring line(text, read);
  while (!line.empty() && line.back() == L' ') line.pop_back();
  return line;
}

SHORT CursorRow() {
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  GetConsoleScreenBufferInfo(screen, &info);
  CloseHandle(screen);
  return info.dwCursorPosition.Y;
}

// The access the handle behind `fd` was opened with.
ACCESS_MASK GrantedAccess(int fd) {
  using Query = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  PUBLIC_OBJECT_BASIC_INFORMATION info = {};
  if (!query || query((HANDLE)_get_osfhandle(fd), ObjectBasicInformation, &info, sizeof info, nullptr) != 0) return 0;
  return info.GrantedAccess;
}

// zuno.exe attaches itself to the console it was started from: the stream's handle has read
// access too, which GetConsoleMode needs to tell it from a file, and the log then reaches it as
// text (the log writer's own path).
TEST(WindowsConsole, AStreamPutOnTheConsoleCanBeToldForOneAndShowsUtf8AsText) {
  FreshConsoleIn850();
  int saved = _dup(_fileno(stderr));
  ASSERT_TRUE(OpenConsoleStream(stderr));
  ACCESS_MASK access = GrantedAccess(_fileno(stderr));
  DWORD mode = 0;
  bool console = GetConsoleMode((HANDLE)_get_osfhandle(_fileno(stderr)), &mode);
  SHORT row = CursorRow();
  WriteConsoleUtf8((HANDLE)_get_osfhandle(_fileno(stderr)), "caf\xC3\xA9\n", 6);
  std::wstring line = ConsoleLine(row);
  _dup2(saved, _fileno(stderr));
  _close(saved);
  EXPECT_TRUE(access & FILE_READ_DATA) << std::hex << access;
  EXPECT_TRUE(access & FILE_WRITE_DATA) << std::hex << access;
  EXPECT_TRUE(console);
  EXPECT_EQ(line, L"caf\u00e9");
}

// zuno-as.exe and zuno-run.exe print through the C library: on a console the UTF-8 shows as
// text, and what a pipe or a file gets stays the bytes (the other tests read those).
TEST(WindowsConsole, TheToolsCLibraryTextReachesAConsoleAsText) {
  FreshConsoleIn850();
  int saved = _dup(_fileno(stdout));
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(screen), _O_BINARY);
  _dup2(fd, _fileno(stdout));
  _close(fd);
  SHORT row = CursorRow();
  RelayConsoleStreams();
  EXPECT_EQ(GetFileType((HANDLE)_get_osfhandle(_fileno(stdout))), (DWORD)FILE_TYPE_PIPE);
  std::fputs("na\xC3\xAFve caf", stdout);
  std::fflush(stdout);
  std::fputs("\xC3", stdout);  // a sequence cut between two writes
  std::fflush(stdout);
  std::fputs("\xA9\n", stdout);
  FinishConsoleStreams();
  std::wstring line = ConsoleLine(row);
  _dup2(saved, _fileno(stdout));
  _close(saved);
  EXPECT_EQ(line, L"na\u00efve caf\u00e9");
}

}  // namespace
