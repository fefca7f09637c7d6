// The watcher over a mount whose reads are slow (a FUSE passthrough that makes every read wait):
// the read of a save holds back only its load, never the main thread, and a read that comes late
// loads no text that was never saved.
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "host_process.h"
#include "host_steps.h"
#include "file_steps.h"

extern char** environ;

namespace {

// tests/loader/slow_fs.py mounted over `mountpoint`, showing `source`; unmounted when it goes.
struct SlowMount {
  std::string mountpoint;
  pid_t pid = -1;

  SlowMount(const std::string& source, const std::string& point, int delayMs) : mountpoint(point) {
    std::string delay = std::to_string(delayMs);
    const char* argv[] = {"/usr/bin/python3", SLOW_FS, source.c_str(), point.c_str(), "--delay-ms",
                          delay.c_str(), nullptr};
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
  }
  // The mount is up once the mount point lies on another device than its parent.
  bool WaitUntilMounted() const {
    struct stat parent {}, point {};
    std::string above = mountpoint.substr(0, mountpoint.rfind('/'));
    for (int i = 0; i < 200 && pid > 0; i++) {
      if (stat(above.c_str(), &parent) == 0 && stat(mountpoint.c_str(), &point) == 0 &&
          parent.st_dev != point.st_dev)
        return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      Pause(25);
    }
    return false;
  }
  ~SlowMount() {
    umount2(mountpoint.c_str(), MNT_DETACH);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

void SaveInPlace(const HostProcess& host, const std::string& text) { WriteFile(host.file, text); }

bool CanMountFuse() {
  return geteuid() == 0 && access("/dev/fuse", R_OK | W_OK) == 0 &&
         system("/usr/bin/python3 -c 'import fusepy' 2>/dev/null") == 0;
}

TEST(Watcher, ASlowReadHoldsBackTheLoadAndNeverTheMainThread) {
  if (!CanMountFuse()) GTEST_SKIP() << "needs root, /dev/fuse and python3-fusepy";
  Host host;
  HostProcess& p = host.process;
  std::string backing = p.root + "/backing";
  ASSERT_EQ(mkdir(backing.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(p.dataHome.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
  WriteFile(backing + "/kelp.s", "ret\n");
  SlowMount mount(backing, p.folder, 700);
  ASSERT_TRUE(mount.WaitUntilMounted());
  StartHost(p, {"XDG_DATA_HOME=" + p.dataHome, "LOADER_TEST_REPORT_STALLS=1"});
  ASSERT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "ret\n", 0); }));
  SaveInPlace(p, "nop\nret\n");  // through the mount, so that the watcher sees it
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  HostLog log = WaitUntilSettled(p);
  EXPECT_EQ(log.loads.size(), 2u);
  EXPECT_EQ(HostErrors(p).find("stood still"), std::string::npos) << HostErrors(p);
}

// A writer that writes over the old text and cuts the file to length afterwards, while a reload
// reads it: what the read finds was never saved (the new start, the old end). It is no load; the
// file is read again once its writer is done.
TEST(Watcher, AFileChangedWhileItWasReadIsReadAgain) {
  if (!CanMountFuse()) GTEST_SKIP() << "needs root, /dev/fuse and python3-fusepy";
  Host host;
  HostProcess& p = host.process;
  std::string backing = p.root + "/backing";
  ASSERT_EQ(mkdir(backing.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(p.dataHome.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
  WriteFile(backing + "/kelp.s", "ret\n");
  SlowMount mount(backing, p.folder, 600);
  ASSERT_TRUE(mount.WaitUntilMounted());
  StartHost(p, {"XDG_DATA_HOME=" + p.dataHome});
  ASSERT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "ret\n", 0); }));
  SaveInPlace(p, "nop\nnop\nnop\nret\n");
  Pause(200);  // its read has begun and waits on the mount
  int fd = open(p.file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "ret\n", 4), 4);
  Pause(900);  // the read ends, with the new start and the old end
  ASSERT_EQ(ftruncate(fd, 4), 0);
  close(fd);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, "ret\n", 1); }));
  HostLog log = WaitUntilSettled(p, 1500);
  for (const HostLoad& load : log.loads) EXPECT_NE(load.text, "ret\nnop\nnop\nret\n") << "a text never saved";
  EXPECT_EQ(log.loads.back().text, "ret\n");
  ExpectWatcherOrder(log);
}

// A save that begins after the watcher has seen the last one complete, and before it reads (a
// slow mount widens that moment; here the reload is held back): the read finds the new save's
// first piece, a file that holds still while it is read and that nobody saved. It is no load; the
// whole save loads once its writer is done. (Not among both hosts' scenarios: a host that cannot
// see a writer's close, Windows under Wine, takes a pause this long for the end of the save.)
TEST(Watcher, ASaveBegunJustBeforeTheReadIsNotLoadedHalfDone) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n", {"XDG_DATA_HOME=" + p.dataHome, "LOADER_TEST_RELOAD_DELAY_MS=500"});
  MoveInto(p, "nop\nret\n");  // complete at once: its reload waits 500 ms, then reads
  Pause(150);
  const std::string whole = "nop\nnop\nnop\nret\n", firstPiece = whole.substr(0, 8);
  int fd = open(p.file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, firstPiece.data(), (unsigned)firstPiece.size()), (int)firstPiece.size());
  Pause(900);  // the read comes in this pause
  ASSERT_EQ(write(fd, whole.data() + 8, (unsigned)(whole.size() - 8)), (int)(whole.size() - 8));
  close(fd);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, whole, 1); }));
  HostLog log = WaitUntilSettled(p, 800);
  for (const HostLoad& load : log.loads) EXPECT_NE(load.text, firstPiece) << "a text never saved";
  EXPECT_EQ(log.loads.back().text, whole);
  ExpectWatcherOrder(log);
}

}  // namespace
