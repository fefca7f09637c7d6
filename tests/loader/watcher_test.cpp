// The watcher, end to end: a real host process, real folders, the ways editors save.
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

TEST(Watcher, AProgramFileThatBecomesReadableIsLoaded) {
  Host host;
  HostProcess& p = host.process;
  mkdir(p.dataHome.c_str(), 0700);
  mkdir(p.folder.c_str(), 0700);
  mkdir(p.file.c_str(), 0700);
  StartHost(p);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("cannot read") != std::string::npos;
  })) << HostErrors(p);
  ASSERT_EQ(rmdir(p.file.c_str()), 0);
  MoveInto(p, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 0); }));
  HostLog log = WaitUntilSettled(p);
  ASSERT_EQ(log.loads.size(), 1u) << "nothing logged for the folder";
  EXPECT_EQ(log.loads[0].result, "size = 2");
  EXPECT_EQ(log.waiting, 2) << "at start and after the load";
}

// The ways editors and tools put a new text into kelp.s.
void SaveInPlace(const HostProcess& host, const std::string& text) { WriteFile(host.file, text); }

void SaveInPieces(const HostProcess& host, const std::string& text) {
  int fd = open(host.file.c_str(), O_WRONLY | O_TRUNC);
  for (size_t at = 0; at < text.size(); at += 4) {
    Pause(15);
    ASSERT_GT(write(fd, text.data() + at, std::min<size_t>(4, text.size() - at)), 0);
  }
  close(fd);
}

// Two writes with a pause between them that a busy machine may well make.
void SaveInTwoSlowPieces(const HostProcess& host, const std::string& text) {
  int fd = open(host.file.c_str(), O_WRONLY | O_TRUNC);
  size_t half = text.size() / 2;
  ASSERT_EQ(write(fd, text.data(), half), (ssize_t)half);
  Pause(120);
  ASSERT_EQ(write(fd, text.data() + half, text.size() - half), (ssize_t)(text.size() - half));
  close(fd);
}

void SaveByRename(const HostProcess& host, const std::string& text) {
  WriteFile(host.folder + "/.kelp.s.swp", text);
  ASSERT_EQ(rename((host.folder + "/.kelp.s.swp").c_str(), host.file.c_str()), 0);
}

void SaveAsNewFile(const HostProcess& host, const std::string& text) {
  ASSERT_EQ(rename(host.file.c_str(), (host.file + "~").c_str()), 0);
  WriteFile(host.file, text);
}

// A writer that keeps the file open long after its last write.
void SaveAndKeepOpen(const HostProcess& host, const std::string& text) {
  int fd = open(host.file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  bool loaded = WaitForLog(host, [&](const HostLog& log) { return HasLoadOf(log, text, 1); }, 3000);
  close(fd);
  EXPECT_TRUE(loaded) << "no load while the writer held the file open";
}

TEST(Watcher, EachWayOfSavingLoadsTheWholeTextOnce) {
  struct Case {
    const char* name;
    void (*save)(const HostProcess&, const std::string&);
  };
  const Case cases[] = {
      {"written in place", SaveInPlace},
      {"truncated, then written in pieces", SaveInPieces},
      {"two pieces with a pause between", SaveInTwoSlowPieces},
      {"temporary file renamed over it", SaveByRename},
      {"renamed away and created anew", SaveAsNewFile},
      {"kept open after writing", SaveAndKeepOpen},
  };
  const std::string before = "ret\n", after = "nop\nnop\nret\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    StartWithProgram(host.process, before);
    c.save(host.process, after);
    EXPECT_TRUE(WaitForLog(host.process, [&](const HostLog& log) { return HasLoadOf(log, after, 1); }));
    HostLog log = WaitUntilSettled(host.process, 700);
    ASSERT_EQ(log.loads.size(), 2u) << "one save, one load";
    EXPECT_EQ(log.loads[1].text, after);
    EXPECT_EQ(log.loads[1].result, "size = 3");
    ExpectWatcherOrder(log);
  }
}

TEST(Watcher, OtherFilesInTheFolderDoNotReload) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  WriteFile(p.folder + "/.kelp.s.swp", "swap\n");
  WriteFile(p.folder + "/.kelp.s.swx", "swap\n");
  ASSERT_EQ(unlink((p.folder + "/.kelp.s.swx").c_str()), 0);
  WriteFile(p.file + "~", "old text\n");
  ASSERT_EQ(symlink("user@host.1234", (p.folder + "/.#kelp.s").c_str()), 0);
  WriteFile(p.folder + "/notes.txt", "a file beside it\n");
  ASSERT_EQ(rename((p.folder + "/notes.txt").c_str(), (p.folder + "/notes.old").c_str()), 0);
  WriteFile(p.folder + "/kelp.s.bak", "nop\n");
  HostLog log = WaitUntilSettled(p, 700);
  EXPECT_EQ(log.loads.size(), 1u);
  SaveInPlace(p, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 2u);
  ExpectWatcherOrder(log);
}

std::string SaveNumber(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "; save %04d\n%s", i, i % 2 ? "nop\nret\n" : "nop\nnop\nret\n");
  return text;
}

TEST(Watcher, AThousandQuickSavesEndWithTheLastOne) {
  Host host;
  StartWithProgram(host.process, "ret\n");
  const int saves = 1000;
  for (int i = 0; i < saves; i++) SaveInPlace(host.process, SaveNumber(i));
  const std::string last = SaveNumber(saves - 1);
  EXPECT_TRUE(WaitForLog(host.process, [&](const HostLog& log) { return HasLoadOf(log, last, 1); }, 30000));
  HostLog log = WaitUntilSettled(host.process);
  ASSERT_GE(log.loads.size(), 2u);
  EXPECT_LE(log.loads.size() - 1, (size_t)saves);
  EXPECT_EQ(log.loads.back().text, last) << "a reload was lost after the last save";
  EXPECT_EQ(log.loads.back().result, "size = 2");
  std::printf("%zu reloads for %d saves\n", log.loads.size() - 1, saves);
  for (size_t i = 1; i < log.loads.size(); i++) {
    bool partOfASave = false;
    for (int s = 0; s < saves && !partOfASave; s++)
      partOfASave = SaveNumber(s).rfind(log.loads[i].text, 0) == 0;
    EXPECT_TRUE(partOfASave) << "reload " << i << ": " << log.loads[i].text;
    EXPECT_NE(log.loads[i].text, "") << "reload " << i << " read a save that had only begun";
  }
  ExpectWatcherOrder(log);
}

bool ReloadRunning(const HostLog& log, size_t index) {
  return log.loads.size() > index && log.loads[index].eventLoadBegan;
}

TEST(Watcher, ChangesDuringAReloadCauseExactlyOneMore) {
  Host host;
  StartWithProgram(host.process, "ret\n", {"XDG_DATA_HOME=" + host.process.dataHome,
                                           "LOADER_TEST_EVENT_LOAD_MS=300"});
  MoveInto(host.process, "nop\nret\n");
  ASSERT_TRUE(WaitForLog(host.process, [](const HostLog& log) { return ReloadRunning(log, 1); }));
  SaveInPlace(host.process, "nop\nnop\nret\n");
  WriteFile(host.process.folder + "/notes.txt", "a file beside it\n");
  SaveByRename(host.process, "nop\nnop\nnop\nret\n");
  HostLog log = WaitUntilSettled(host.process, 800);
  ASSERT_EQ(log.loads.size(), 3u);
  EXPECT_EQ(log.loads[1].text, "nop\nret\n");
  EXPECT_EQ(log.loads[2].text, "nop\nnop\nnop\nret\n");
  ExpectWatcherOrder(log);
}

TEST(Watcher, ChangesInASubfolderDoNotReload) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  std::string sub = p.folder + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  WriteFile(sub + "/kelp.s", "nop\n");
  WriteFile(sub + "/other", "x\n");
  ASSERT_EQ(rename((sub + "/other").c_str(), (sub + "/moved").c_str()), 0);
  ASSERT_EQ(mkdir((sub + "/deeper").c_str(), 0700), 0);
  HostLog log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 1u);
  // The watcher is still awake for the folder itself.
  SaveInPlace(p, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  ExpectWatcherOrder(WaitUntilSettled(p));
}

TEST(Watcher, AFolderDeletedAndMadeAgainIsWatchedAgain) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  RemoveTree(p.folder);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("is gone") != std::string::npos;
  }));
  EXPECT_TRUE(HostRunning(p));
  ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
  WriteFile(p.file, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  EXPECT_NE(HostErrors(p).find("is back"), std::string::npos);
  WaitUntilSettled(p);
  size_t loadsBefore = ReadHostLog(p).loads.size();
  SaveInPlace(p, "nop\nnop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", loadsBefore); }));
  ExpectWatcherOrder(WaitUntilSettled(p));
}

TEST(Watcher, AFolderWhoseParentIsDeletedIsWatchedWhenItComesBack) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  RemoveTree(p.dataHome);  // the folder and the one it lives in
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("is gone") != std::string::npos;
  })) << HostErrors(p);
  Pause(100);
  ASSERT_EQ(mkdir(p.dataHome.c_str(), 0700), 0);
  Pause(100);
  ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
  Pause(100);
  WriteFile(p.file, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }))
      << HostErrors(p);
  HostLog log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 2u);
  SaveByRename(p, "nop\nnop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", 2); }));
  ExpectWatcherOrder(WaitUntilSettled(p));
}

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

TEST(Watcher, AFolderMovedAwayAndBackIsWatchedAgain) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  std::string aside = p.root + "/aside";
  ASSERT_EQ(rename(p.folder.c_str(), aside.c_str()), 0);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("is gone") != std::string::npos;
  }));
  WriteFile(aside + "/kelp.s", "nop\nret\n");  // not the program folder any more
  Pause(200);
  EXPECT_EQ(ReadHostLog(p).loads.size(), 1u);
  ASSERT_EQ(rename(aside.c_str(), p.folder.c_str()), 0);
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  ExpectWatcherOrder(WaitUntilSettled(p));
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

}  // namespace
