// The watcher over what only Linux has here: symbolic links on the way to the program file, and
// inotify's queue limit. The scenarios of both hosts are in watcher_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "host_process.h"
#include "host_steps.h"
#include "temp_folder.h"

namespace {

void SaveInPlace(const HostProcess& host, const std::string& text) { WriteFile(host.file, text); }

// kelp.s as a link into a project folder elsewhere: edits of the target count, and so does
// pointing the link at another file.
TEST(Watcher, ALinkedProgramFollowsItsTarget) {
  Host host;
  HostProcess& p = host.process;
  std::string project = p.root + "/project";
  ASSERT_EQ(mkdir(project.c_str(), 0700), 0);
  WriteFile(project + "/first.s", "ret\n");
  WriteFile(project + "/second.s", "nop\nnop\nnop\nret\n");
  mkdir(p.dataHome.c_str(), 0700);
  mkdir(p.folder.c_str(), 0700);
  ASSERT_EQ(symlink("../../project/first.s", p.file.c_str()), 0);
  StartHost(p);
  WaitUntilSettled(p);
  size_t loads = 1;
  auto expectOneLoadOf = [&](const std::string& text, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, text, loads); }));
    HostLog log = WaitUntilSettled(p, 600);
    EXPECT_EQ(log.loads.size(), loads + 1);
    loads = log.loads.size();
  };
  WriteFile(project + "/first.s", "nop\nret\n");
  expectOneLoadOf("nop\nret\n", "target written in place");
  WriteFile(project + "/.first.s.swp", "nop\nnop\nret\n");
  ASSERT_EQ(rename((project + "/.first.s.swp").c_str(), (project + "/first.s").c_str()), 0);
  expectOneLoadOf("nop\nnop\nret\n", "target replaced by rename");
  ASSERT_EQ(symlink((project + "/second.s").c_str(), (p.folder + "/.kelp.s.new").c_str()), 0);
  ASSERT_EQ(rename((p.folder + "/.kelp.s.new").c_str(), p.file.c_str()), 0);
  expectOneLoadOf("nop\nnop\nnop\nret\n", "link pointed at another file");
  WriteFile(project + "/first.s", "int3\n");  // no longer the program
  HostLog log = WaitUntilSettled(p, 600);
  EXPECT_EQ(log.loads.size(), loads);
  ASSERT_EQ(unlink(p.file.c_str()), 0);
  ASSERT_EQ(symlink("../../project/first.s", p.file.c_str()), 0);
  expectOneLoadOf("int3\n", "link removed and made anew");
  ExpectWatcherOrder(ReadHostLog(p));
}

TEST(Watcher, AProgramFolderThatIsALinkIsWatchedAgainWhenItReturns) {
  Host host;
  HostProcess& p = host.process;
  std::string real = p.root + "/real", other = p.root + "/other";
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  WriteFile(real + "/kelp.s", "ret\n");
  WriteFile(other + "/kelp.s", "nop\nnop\nnop\nret\n");
  mkdir(p.dataHome.c_str(), 0700);
  ASSERT_EQ(symlink(real.c_str(), p.folder.c_str()), 0);
  StartHost(p);
  WaitUntilSettled(p);
  SaveInPlace(p, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  RemoveTree(real);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("is gone") != std::string::npos;
  })) << HostErrors(p);
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  WriteFile(real + "/kelp.s", "nop\nnop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", 2); }))
      << HostErrors(p);
  ASSERT_EQ(unlink(p.folder.c_str()), 0);
  ASSERT_EQ(symlink(other.c_str(), p.folder.c_str()), 0);
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) {
    return HasLoadOf(log, "nop\nnop\nnop\nret\n", 3);
  })) << "the folder link pointed elsewhere";
  HostLog log = WaitUntilSettled(p, 600);
  EXPECT_EQ(log.loads.size(), 4u);
  ExpectWatcherOrder(log);
}

int QueuedEventLimit() {
  std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
  int limit = 0;
  in >> limit;
  return limit;
}

TEST(Watcher, AnOverflowingChangeQueueReloadsOnceFromTheFile) {
  int limit = QueuedEventLimit();
  if (limit <= 0 || limit > 200000) GTEST_SKIP() << "change queue limit " << limit;
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n", {"XDG_DATA_HOME=" + p.dataHome, "LOADER_TEST_EVENT_LOAD_MS=1000"});
  MoveInto(p, "nop\nret\n");
  ASSERT_TRUE(WaitForLog(p, [](const HostLog& log) { return ReloadRunning(log, 1); }));
  // Alternating files, so that no two queued events are alike and merged.
  int a = open((p.folder + "/a").c_str(), O_WRONLY | O_CREAT, 0600);
  int b = open((p.folder + "/b").c_str(), O_WRONLY | O_CREAT, 0600);
  for (int i = 0; i < limit / 2 + 1000; i++) {
    ASSERT_EQ(write(a, "x", 1), 1);
    ASSERT_EQ(write(b, "x", 1), 1);
  }
  close(a);
  close(b);
  SaveInPlace(p, "nop\nnop\nret\n");
  HostLog log = WaitUntilSettled(p, 1500);
  EXPECT_NE(HostErrors(p).find("too many changes"), std::string::npos) << HostErrors(p);
  ASSERT_EQ(log.loads.size(), 3u);
  EXPECT_EQ(log.loads[2].text, "nop\nnop\nret\n");
  ExpectWatcherOrder(log);
}

}  // namespace
