// The watcher on Windows only: a program file that another program holds open without sharing it.
#include <windows.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "host_process.h"
#include "host_steps.h"
#include "temp_folder.h"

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

// What a failed read leaves running is the shared load's rule; here, that the read fails and
// says why.
TEST(WindowsWatcher, AFileHeldLongWithoutSharingIsAFailedReadThatSaysWhy) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  WriteHeldExclusively(p, "nop\nret\n", 1200);
  WaitUntilSettled(p, 500);
  EXPECT_NE(HostErrors(p).find("holds it open without sharing it"), std::string::npos) << HostErrors(p);
  // The next save loads as usual.
  WriteFile(p.file, "nop\nnop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", 1); }));
}

}  // namespace
