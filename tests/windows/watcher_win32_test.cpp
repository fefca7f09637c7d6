// The watcher on Windows only: a program file that another program holds open without sharing it.
#include <windows.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "host_process.h"
#include "host_steps.h"
#include "file_steps.h"

namespace {

// Opens kelp.s as a program that shares it with nobody, writes `text` through that handle, and
// keeps it open for `holdMs`.
void WriteHeldExclusively(const HostProcess& host, const std::string& text, int holdMs) {
  HANDLE file = CreateFileW(std::filesystem::path(host.file).wstring().c_str(), GENERIC_WRITE, 0,
                            nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr));
  Pause(holdMs);
  CloseHandle(file);
}

TEST(WindowsWatcher, AFileHeldBrieflyWithoutSharingIsReadWhenLetGo) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  // The load comes 250 ms after the write; the hold ends while the read tries again.
  WriteHeldExclusively(p, "nop\nret\n", 290);
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  HostLog log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 2u);
  EXPECT_EQ(HostErrors(p).find("cannot read"), std::string::npos) << HostErrors(p);
  ExpectWatcherOrder(log);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// A read that still fails after its tries says why, once, and the save stays owed: it loads
// after the hold ends, and the next save loads as usual.
TEST(WindowsWatcher, AFileHeldLongWithoutSharingLoadsOnceLetGo) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  WriteHeldExclusively(p, "nop\nret\n", 1200);
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  HostLog log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 2u);
  EXPECT_EQ(Count(HostErrors(p), "holds it open without sharing it"), 1u) << HostErrors(p);
  WriteFile(p.file, "nop\nnop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", 2); }));
  ExpectWatcherOrder(WaitUntilSettled(p, 500));
}

// Whether the system says which processes hold a file open (Wine does not).
bool SystemTellsWhoHoldsAFile(const std::string& path) {
  using Query = LONG(NTAPI*)(HANDLE, void*, void*, ULONG, int);
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  HANDLE file = CreateFileW(std::filesystem::path(path).wstring().c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ULONG_PTR status[2] = {}, ids[17] = {};
  bool told = query && file != INVALID_HANDLE_VALUE && query(file, status, ids, sizeof ids, 47) >= 0;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return told;
}

// Windows never says that a writer closed the file; it says which processes hold the file, so
// saves written in place, and files moved in from another folder (which Windows reports as added,
// as a new file still being written), load once each though they come faster than the settle time.
TEST(WindowsWatcher, SavesInPlaceAndFilesMovedInLoadOnceEachWithoutSettling) {
  {
    Host probe;
    StartWithProgram(probe.process, "ret\n");
    if (!SystemTellsWhoHoldsAFile(probe.process.file))
      GTEST_SKIP() << "this system does not say who holds a file: saves in place wait out the settle time";
  }
  struct Case {
    const char* name;
    bool movedIn;
  };
  for (const Case& c : {Case{"written in place", false}, Case{"moved in from another folder", true}}) {
    SCOPED_TRACE(c.name);
    Host host;
    HostProcess& p = host.process;
    StartWithProgram(p, "ret\n");
    const int saves = 20;
    std::string last;
    for (int i = 0; i < saves; i++) {
      last = "; save " + std::to_string(i) + "\nnop\nret\n";
      if (c.movedIn) {
        WriteFile(p.root + "/elsewhere.s", last);
        ASSERT_TRUE(MoveOver(p.root + "/elsewhere.s", p.file));
      } else {
        WriteFile(p.file, last);
      }
      Pause(100);
    }
    EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, last, 1); }));
    HostLog log = WaitUntilSettled(p, 500);
    EXPECT_GE(log.loads.size() - 1, (size_t)saves - 2) << "saves waited out the settle time";
    EXPECT_EQ(log.loads.back().text, last);
    ExpectWatcherOrder(log);
  }
}

// Editors that never try again, saving in place close on one another's heels while ZUNO watches:
// every open for writing succeeds, shared for reading (as Notepad opens) or for reading and
// writing (as the C library does), and the last save loads. A writer that shares nothing can
// still meet ZUNO's read, and a rename over the file any handle of it: a read must open the file.
TEST(WindowsWatcher, TheWatchNeverDeniesAnEditorItsSave) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  const std::wstring file = std::filesystem::path(p.file).wstring();
  auto write = [](const std::wstring& path, DWORD share, const std::string& text) {
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool wrote = WriteFile(out, text.data(), (DWORD)text.size(), &written, nullptr) != FALSE;
    CloseHandle(out);
    return wrote;
  };
  std::string last, failures;
  for (int i = 0; i < 300; i++) {
    last = "; save " + std::to_string(i) + "\nret\n";
    bool saved = write(file, i % 2 ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE, last);
    if (!saved) failures += "save " + std::to_string(i) + ": error " + std::to_string(GetLastError()) + "\n";
    Pause(i % 3);
  }
  EXPECT_EQ(failures, "");
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, last, 1); }));
  ExpectWatcherOrder(WaitUntilSettled(p, 500));
}

// More changes while a reload runs than the system keeps for the watch: the next read brings
// none (ERROR_NOTIFY_ENUM_DIR), and the file is looked at again.
TEST(WindowsWatcher, ChangesBeyondWhatTheSystemKeepsReloadOnceFromTheFile) {
  Host host;
  HostProcess& p = host.process;
  std::string hold = StartWithTheNextReloadHeld(p, "nop\nret\n");
  if (HasFailure()) return;
  // At least 88 bytes of changes each (added, removed), against the watch's 32 KB.
  for (int i = 0; i < 600; i++) {
    std::string name = p.folder + "/other-file-" + std::to_string(i);
    WriteFile(name, "x");
    DeleteFileA(name.c_str());
  }
  WriteFile(p.file, "nop\nnop\nret\n");
  ASSERT_TRUE(ReadHostLog(p).loads[1].result.empty()) << "the reload ended before the changes";
  DeleteFileA(hold.c_str());
  HostLog log = WaitUntilSettled(p, 1500);
  EXPECT_NE(HostErrors(p).find("too many changes"), std::string::npos) << HostErrors(p);
  ASSERT_EQ(log.loads.size(), 3u);
  EXPECT_EQ(log.loads[2].text, "nop\nnop\nret\n");
  ExpectWatcherOrder(log);
}

}  // namespace
