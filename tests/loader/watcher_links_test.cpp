// The watcher over what only Linux has here: symbolic links on the way to the program file,
// inotify's queue and watch limits, FIFOs and devices in the program file's place, and a writer caught in
// the middle of its save. The scenarios of both hosts are in watcher_test.cpp.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "host_process.h"
#include "host_steps.h"
#include "file_steps.h"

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
  // A plain file over the link, then a link over the plain file: the watch goes where it points.
  WriteFile(p.folder + "/.kelp.s.new", "nop\nint3\n");
  ASSERT_EQ(rename((p.folder + "/.kelp.s.new").c_str(), p.file.c_str()), 0);
  expectOneLoadOf("nop\nint3\n", "plain file moved over the link");
  ASSERT_EQ(symlink((project + "/second.s").c_str(), (p.folder + "/.kelp.s.new").c_str()), 0);
  ASSERT_EQ(rename((p.folder + "/.kelp.s.new").c_str(), p.file.c_str()), 0);
  expectOneLoadOf("nop\nnop\nnop\nret\n", "link moved over the plain file");
  WriteFile(project + "/second.s", "nop\nnop\nint3\n");
  expectOneLoadOf("nop\nnop\nint3\n", "the new link's target written in place");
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
  std::string hold = StartWithTheNextReloadHeld(p, "nop\nret\n");
  if (HasFailure()) return;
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
  ASSERT_TRUE(ReadHostLog(p).loads[1].result.empty()) << "the reload ended before the changes";
  unlink(hold.c_str());
  HostLog log = WaitUntilSettled(p, 1500);
  EXPECT_NE(HostErrors(p).find("too many changes"), std::string::npos) << HostErrors(p);
  ASSERT_EQ(log.loads.size(), 3u);
  EXPECT_EQ(log.loads[2].text, "nop\nnop\nret\n");
  ExpectWatcherOrder(log);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return !out.fail();
}

// Puts this test process, and the hosts it starts, into a user namespace of its own, where the
// limit of inotify watches is this namespace's to set. False where namespaces are not allowed.
bool EnterOwnUserNamespace() {
  std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
  return unshare(CLONE_NEWUSER) == 0 && WriteText("/proc/self/uid_map", "0 " + uid + " 1\n") &&
         WriteText("/proc/self/setgroups", "deny") && WriteText("/proc/self/gid_map", "0 " + gid + " 1\n");
}

bool SetWatchLimit(int limit) {
  return WriteText("/proc/sys/user/max_inotify_watches", std::to_string(limit) + "\n");
}

// The limit of inotify watches reached, at start or later: saves do not load and the host says
// why; raised again, the file saved meanwhile loads and so do the saves after it.
TEST(Watcher, AWatchLimitRaisedAgainLoadsSavesAgain) {
  if (!EnterOwnUserNamespace() || !SetWatchLimit(1 << 20)) GTEST_SKIP() << "no user namespace of our own";
  struct Case {
    const char* name;
    bool atStart;
  };
  for (Case c : {Case{"limit reached at start", true}, Case{"limit reached when the folder came back", false}}) {
    SCOPED_TRACE(c.name);
    Host host;
    HostProcess& p = host.process;
    if (c.atStart) {
      ASSERT_TRUE(SetWatchLimit(0));
    }
    StartWithProgram(p, "ret\n");
    if (!c.atStart) {
      ASSERT_TRUE(SetWatchLimit(0));  // the watches in place stay; a new one fails
      RemoveTree(p.folder);
      ASSERT_TRUE(WaitForLog(p, [&](const HostLog&) { return HostErrors(p).find("is gone") != std::string::npos; }));
      ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
    }
    ASSERT_TRUE(WaitForLog(p, [&](const HostLog&) {
      return HostErrors(p).find("max_user_watches") != std::string::npos;
    })) << HostErrors(p);
    WriteFile(p.file, "nop\nret\n");
    Pause(300);
    EXPECT_EQ(ReadHostLog(p).loads.size(), 1u) << "a save loaded while nothing was watched";
    ASSERT_TRUE(SetWatchLimit(1 << 20));
    EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }, 5000))
        << HostErrors(p);
    EXPECT_NE(HostErrors(p).find("can be watched again"), std::string::npos) << HostErrors(p);
    WaitUntilSettled(p);
    WriteFile(p.file, "nop\nnop\nret\n");
    EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", 2); }));
    HostLog log = WaitUntilSettled(p);
    EXPECT_EQ(log.loads.size(), 3u);
    ExpectWatcherOrder(log);
  }
}

// kelp.s replaced by something that cannot be read: the host does not wait on it, logs nothing
// and keeps the program; the next real save loads. (A folder moved into its place is no program
// file to the watcher: nothing is read.)
TEST(Watcher, AnUnreadableFileInPlaceIsNoLoad) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
      {"a link to /dev/zero", [](const std::string& path) { symlink("/dev/zero", path.c_str()); }},
      {"a link loop", [](const std::string& path) { symlink("kelp.s", path.c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    HostProcess& p = host.process;
    StartWithProgram(p, "ret\n");
    std::string staged = p.folder + "/.kelp.s.new";
    c.make(staged);
    ASSERT_EQ(rename(staged.c_str(), p.file.c_str()), 0);
    EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
      return HostErrors(p).find("cannot read") != std::string::npos;
    })) << HostErrors(p);
    Pause(300);
    EXPECT_EQ(ReadHostLog(p).loads.size(), 1u) << "a load was logged";
    RemoveTree(p.file);
    MoveInto(p, "nop\nret\n");
    EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
    HostLog log = WaitUntilSettled(p);
    EXPECT_EQ(log.loads.size(), 2u);
    ExpectWatcherOrder(log);
  }
}

// A reload that reads the file just as the next save has emptied it, its writer still at work,
// is no load: the program runs on until that save is written. A file that its writer really left
// empty is loaded once it has been quiet for a moment.
TEST(Watcher, AnEmptyReadWhileTheWriterWorksIsNoLoad) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n", {"XDG_DATA_HOME=" + p.dataHome, "LOADER_TEST_RELOAD_DELAY_MS=150"});
  SaveInPlace(p, "nop\nret\n");
  Pause(50);  // the reload is asked for and waits before it reads
  int fd = open(p.file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  Pause(400);  // the writer thinks before it writes
  const std::string text = "nop\nnop\nret\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  close(fd);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, text, 1); }));
  HostLog log = WaitUntilSettled(p, 500);
  for (size_t i = 1; i < log.loads.size(); i++) EXPECT_NE(log.loads[i].text, "") << "load " << i;
  EXPECT_EQ(log.loads.back().text, text);
  ExpectWatcherOrder(log);

  SaveInPlace(p, "");
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) {
    return log.loads.size() > 1 && log.loads.back().text.empty() && !log.loads.back().result.empty();
  })) << "the emptied file was not loaded";
  log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.back().result, "size = 0");
  ExpectWatcherOrder(log);
}

// A writer held back after it has emptied the file (a busy machine, a slow disk) has only begun
// its save: the empty file is neither loaded nor judged while it holds it. Emptied and closed, it
// loads; held empty for seconds, it loads all the same.
TEST(Watcher, AFileItsWriterHasEmptiedAndStillHoldsIsNoLoad) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  auto save = [&](const std::string& text, int thinkMs) {
    int fd = open(p.file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    Pause(thinkMs);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
  };
  save("nop\nret\n", 400);
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  HostLog log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 2u);
  for (size_t i = 1; i < log.loads.size(); i++) EXPECT_NE(log.loads[i].text, "") << "load " << i;

  save("", 400);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, "", log.loads.size() - 1); }))
      << "the file its writer emptied and let go of did not load";
  log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 3u);

  int held = open(p.file.c_str(), O_WRONLY);
  ASSERT_EQ(write(held, "ret\n", 4), 4);
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "ret\n", 3); }));
  ASSERT_EQ(ftruncate(held, 0), 0);
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "", 4); }, 5000))
      << "a file held empty for seconds did not load";
  close(held);
  ExpectWatcherOrder(WaitUntilSettled(p, 500));

  chmod(p.file.c_str(), 0666);
  save("nop\nnop\nret\n", 400);
  const std::string refusal = "kelp.s can be changed by other users";
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) { return HostErrors(p).find(refusal) != std::string::npos; }));
  Pause(400);
  std::string errors = HostErrors(p);
  EXPECT_EQ(errors.find(refusal), errors.rfind(refusal)) << "one save, one refusal:\n" << errors;
}

// A truncation shows in the file before its change is told, and a busy disk can hold the writer
// between the two for long. A truncation through a link in another folder, which is never told,
// stands for that here: the reload that reads the emptied file sees no change after it, and
// still neither loads the empty file nor judges it; the save that follows loads or is refused once.
TEST(Watcher, AFileReadEmptyBeforeItsChangeIsToldIsNoLoad) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "a file others can change" : "the user's own file");
    Host host;
    HostProcess& p = host.process;
    StartWithProgram(p, "ret\n", {"XDG_DATA_HOME=" + p.dataHome, "LOADER_TEST_RELOAD_DELAY_MS=150"});
    std::string link = p.root + "/link";
    ASSERT_EQ(::link(p.file.c_str(), link.c_str()), 0);
    if (refused) chmod(p.file.c_str(), 0666);
    SaveInPlace(p, "nop\nret\n");
    Pause(50);  // the reload is asked for and waits before it reads
    int fd = open(link.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    close(fd);
    Pause(700);
    const std::string text = "nop\nnop\nret\n";
    SaveInPlace(p, text);
    const std::string refusal = "kelp.s can be changed by other users";
    if (refused) {
      EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) { return HostErrors(p).find(refusal) != std::string::npos; }));
      Pause(400);
      std::string errors = HostErrors(p);
      EXPECT_EQ(errors.find(refusal), errors.rfind(refusal)) << "one save, one refusal:\n" << errors;
      EXPECT_EQ(ReadHostLog(p).loads.size(), 1u);
      continue;
    }
    EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, text, 1); }));
    HostLog log = WaitUntilSettled(p, 500);
    for (size_t i = 1; i < log.loads.size(); i++) EXPECT_NE(log.loads[i].text, "") << "load " << i;
    ExpectWatcherOrder(log);
  }
}

// The same as the reload reads a file that had settled: a writer that held it open has gone
// quiet, the reload is asked for, and a new save empties the file before the read. The file has
// changed since it settled, so the empty read is no load either.
TEST(Watcher, AnEmptyReadOfAFileThatChangedSinceItSettledIsNoLoad) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n", {"XDG_DATA_HOME=" + p.dataHome, "LOADER_TEST_RELOAD_DELAY_MS=400"});
  int held = open(p.file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(write(held, "nop\nret\n", 8), 8);  // settles 250 ms on, then waits 400 ms to be read
  Pause(350);
  int next = open(p.file.c_str(), O_WRONLY | O_TRUNC);
  Pause(450);
  const std::string text = "nop\nnop\nret\n";
  ASSERT_EQ(write(next, text.data(), text.size()), (ssize_t)text.size());
  close(next);
  close(held);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, text, 1); }));
  HostLog log = WaitUntilSettled(p, 700);
  for (size_t i = 1; i < log.loads.size(); i++) EXPECT_NE(log.loads[i].text, "") << "load " << i;
  ExpectWatcherOrder(log);
}

}  // namespace
