// The watcher, end to end: a real host process, real folders, the ways editors save. The same
// scenarios run on both hosts; links and the inotify queue's limit are in watcher_links_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "host_process.h"
#include "host_steps.h"
#include "file_steps.h"

namespace {

// Changes the program file, its folder or the folders above it while a real host process runs,
// then reads the host's log to see which texts were loaded. Tests that begin with StartWithProgram
// have that first load at index 0, so the reload they wait for is looked for from index 1. The
// usual path is to change the disk, let WaitForLog see the expected load, and call
// WaitUntilSettled before counting, because an early count would miss a surplus reload. The save
// functions share one signature, which lets a single parameterized test run them all.
TEST(Watcher, AProgramFileThatBecomesReadableIsLoaded) {
  Host host;
  HostProcess& p = host.process;
  mkdir(p.dataHome.c_str(), 0700);
  mkdir(p.folder.c_str(), 0700);
  // A directory under the program file's own name: the path exists when the host starts, but no
  // text can be read from it.
  mkdir(p.file.c_str(), 0700);
  StartHost(p);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("cannot read") != std::string::npos;
  })) << HostErrors(p);
  // The directory has to go first, since a file cannot take a name that a directory still holds.
  ASSERT_EQ(rmdir(p.file.c_str()), 0);
  MoveInto(p, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 0); }));
  HostLog log = WaitUntilSettled(p);
  // This is an ASSERT because the next line indexes loads[0], which would be out of range on an
  // empty log.
  ASSERT_EQ(log.loads.size(), 1u) << "nothing logged for the folder";
  EXPECT_EQ(log.loads[0].result, "size = 2");
  EXPECT_EQ(log.waiting, 2) << "at start and after the load";
}

// Neither the removal nor the directory may add to the one load made at start. The real file at
// the end shows that the watcher was still at work and that the earlier silence was not a dead
// watch.
TEST(Watcher, AProgramFileRemovedOrMadeAFolderKeepsTheRunningProgram) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  ASSERT_EQ(unlink(p.file.c_str()), 0);
  // That nothing loads can only be shown by waiting: a count taken at once would pass even with a
  // reload on its way.
  HostLog log = WaitUntilSettled(p, 600);
  EXPECT_EQ(log.loads.size(), 1u) << "a removed file loaded";
  ASSERT_EQ(mkdir(p.file.c_str(), 0700), 0);
  log = WaitUntilSettled(p, 600);
  EXPECT_EQ(log.loads.size(), 1u) << "a folder in its place loaded";
  // Unlike a directory that is there at start, one that appears under a running program must not
  // be reported as unreadable.
  EXPECT_EQ(HostErrors(p).find("cannot read"), std::string::npos) << HostErrors(p);
  ASSERT_EQ(rmdir(p.file.c_str()), 0);
  MoveInto(p, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  ExpectWatcherOrder(WaitUntilSettled(p, 500));
}

// The ways editors and tools put a new text into kelp.s.
void SaveInPlace(const HostProcess& host, const std::string& text) { WriteFile(host.file, text); }

// The 12 bytes of "nop\nnop\nret\n" go out as three writes of 4, each ending on a line boundary. A
// reload between them would read a valid but shorter program, so only the logged text and the
// number of loads can reveal it.
void SaveInPieces(const HostProcess& host, const std::string& text) {
  int fd = open(host.file.c_str(), O_WRONLY | O_TRUNC);
  // The last piece may be shorter: 10 bytes would be written as 4, 4 and 2.
  for (size_t at = 0; at < text.size(); at += 4) {
    Pause(15);
    ASSERT_GT(write(fd, text.data() + at, std::min<size_t>(4, text.size() - at)), 0);
  }
  close(fd);
}

// Two writes with a pause between them that a busy machine may well make.
void SaveInTwoSlowPieces(const HostProcess& host, const std::string& text) {
  int fd = open(host.file.c_str(), O_WRONLY | O_TRUNC);
  // For the 12-byte text half is 6, so the first write ends inside the second instruction, at
  // "nop\nno".
  size_t half = text.size() / 2;
  ASSERT_EQ(write(fd, text.data(), half), (ssize_t)half);
  Pause(120);
  ASSERT_EQ(write(fd, text.data() + half, text.size() - half), (ssize_t)(text.size() - half));
  close(fd);
}

// The text is complete before it gets the watched name, so no partial content ever shows there.
// The temporary file lies in the same folder and thus on the same file system, as a rename needs.
void SaveByRename(const HostProcess& host, const std::string& text) {
  WriteFile(host.folder + "/.kelp.s.swp", text);
  ASSERT_TRUE(MoveOver(host.folder + "/.kelp.s.swp", host.file));
}

// For a moment no file has the watched name, and then a new one does. A watch tied to the old file
// instead of the name would follow the backup.
void SaveAsNewFile(const HostProcess& host, const std::string& text) {
  ASSERT_TRUE(MoveOver(host.file, host.file + "~"));
  WriteFile(host.file, text);
}

// A writer that keeps the file open long after its last write.
void SaveAndKeepOpen(const HostProcess& host, const std::string& text) {
  int fd = open(host.file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  // The wait comes before the close, so the load must be caused by the writes alone. The outcome
  // is kept in a variable and checked later, so that the descriptor is closed on a timeout too.
  bool loaded = WaitForLog(host, [&](const HostLog& log) { return HasLoadOf(log, text, 1); }, 3000);
  close(fd);
  EXPECT_TRUE(loaded) << "no load while the writer held the file open";
}

struct SaveCase {
  const char* name;
  void (*save)(const HostProcess&, const std::string&);
};

// Each way on a host of its own, side by side.
class EachWayOfSaving : public testing::TestWithParam<SaveCase> {};

TEST_P(EachWayOfSaving, LoadsTheWholeTextOnce) {
  // The texts differ in size as well: one instruction before, three after. A reload that caught
  // only part of the new text could not report "size = 3".
  const std::string before = "ret\n", after = "nop\nnop\nret\n";
  Host host;
  StartWithProgram(host.process, before);
  GetParam().save(host.process, after);
  EXPECT_TRUE(WaitForLog(host.process, [&](const HostLog& log) { return HasLoadOf(log, after, 1); }));
  HostLog log = WaitUntilSettled(host.process, 700);
  // Two loads are the one at start and the one for the save; a third would mean that one save was
  // taken for two.
  ASSERT_EQ(log.loads.size(), 2u) << "one save, one load";
  EXPECT_EQ(log.loads[1].text, after);
  EXPECT_EQ(log.loads[1].result, "size = 3");
  ExpectWatcherOrder(log);
}

// The last argument turns each case's name into the test's suffix, so the names must be unique and
// hold only characters GoogleTest accepts there, with no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Watcher, EachWayOfSaving,
    testing::Values(SaveCase{"WrittenInPlace", SaveInPlace},
                    SaveCase{"TruncatedThenWrittenInPieces", SaveInPieces},
                    SaveCase{"TwoPiecesWithAPauseBetween", SaveInTwoSlowPieces},
                    SaveCase{"TemporaryFileRenamedOverIt", SaveByRename},
                    SaveCase{"RenamedAwayAndCreatedAnew", SaveAsNewFile},
                    SaveCase{"KeptOpenAfterWriting", SaveAndKeepOpen}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// Several names contain the watched one: "kelp.s~" and "kelp.s.bak" begin with it, ".kelp.s.swp"
// has it in the middle. A prefix or substring match would therefore reload here. The real save at
// the end rules out a watcher that ignores everything.
TEST(Watcher, OtherFilesInTheFolderDoNotReload) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  WriteFile(p.folder + "/.kelp.s.swp", "swap\n");
  WriteFile(p.folder + "/.kelp.s.swx", "swap\n");
  ASSERT_EQ(unlink((p.folder + "/.kelp.s.swx").c_str()), 0);
  WriteFile(p.file + "~", "old text\n");
  MakeEditorLock(p.folder + "/.#kelp.s", "user@host.1234");
  WriteFile(p.folder + "/notes.txt", "a file beside it\n");
  ASSERT_TRUE(MoveOver(p.folder + "/notes.txt", p.folder + "/notes.old"));
  WriteFile(p.folder + "/kelp.s.bak", "nop\n");
  HostLog log = WaitUntilSettled(p, 700);
  EXPECT_EQ(log.loads.size(), 1u);
  SaveInPlace(p, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  log = WaitUntilSettled(p, 500);
  EXPECT_EQ(log.loads.size(), 2u);
  ExpectWatcherOrder(log);
}

// The number makes each text unique, and its parity picks the body: odd numbers give two
// instructions, even ones three. The first line is an assembler comment and adds no code. The
// longest text here is 24 characters, well within the buffer.
std::string SaveNumber(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "; save %04d\n%s", i, i % 2 ? "nop\nret\n" : "nop\nnop\nret\n");
  return text;
}

// Quick saves may be merged, so the number of reloads is left open between 1 and 1000. What is
// fixed is the end: the last load must be save 999, which is odd and so gives "size = 2".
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
    // A reload may catch a save half written, so any beginning of a save's text is accepted, such
    // as "; save 0041\nnop\n". A text mixed from two saves is the beginning of none and fails.
    for (int s = 0; s < saves && !partOfASave; s++)
      partOfASave = SaveNumber(s).rfind(log.loads[i].text, 0) == 0;
    EXPECT_TRUE(partOfASave) << "reload " << i << ": " << log.loads[i].text;
    // The empty text is a prefix of every save and passes the search above, so it needs a check of
    // its own.
    EXPECT_NE(log.loads[i].text, "") << "reload " << i << " read a save that had only begun";
  }
  ExpectWatcherOrder(log);
}

// A writer that keeps the file open and writes on every 20 ms never leaves it alone for the settle
// time: it still gets a load once per settle time, and its last text once it lets go.
TEST(Watcher, AWriterThatNeverStopsStillLoadsOncePerSettleTime) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  // Four digits keep all the texts equally long up to 9999. Each write from offset 0 thus covers
  // the one before exactly, with no truncation and no old tail left. At 20 ms or more per write,
  // two seconds stay near 100 writes.
  auto text = [](int i) {
    char line[64];
    std::snprintf(line, sizeof line, "; write %04d\nnop\nret\n", i);
    return std::string(line);
  };
  int fd = open(p.file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  int writes = 0;
  for (; std::chrono::steady_clock::now() - start < std::chrono::seconds(2); writes++) {
    std::string next = text(writes);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    ASSERT_EQ(write(fd, next.data(), (unsigned)next.size()), (int)next.size());
    Pause(20);
  }
  // Read before the close, so that the load of the final text is not counted as one made during
  // the writing. The 1 taken off is the load at start.
  size_t loadsWhileWriting = ReadHostLog(p).loads.size() - 1;
  close(fd);
  const std::string last = text(writes - 1);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, last, 1); }));
  HostLog log = WaitUntilSettled(p, 500);
  // Four loads in two seconds mean one per half second on average, while the pauses between writes
  // were about 20 ms.
  EXPECT_GE(loadsWhileWriting, 4u) << writes << " writes in 2 s";
  EXPECT_EQ(log.loads.back().text, last);
  ExpectWatcherOrder(log);
}

// The reload is held until every change is made: a busy machine may take longer over them than
// any fixed length of EventLoad.
TEST(Watcher, ChangesDuringAReloadCauseExactlyOneMore) {
  Host host;
  HostProcess& p = host.process;
  std::string hold = StartWithTheNextReloadHeld(p, "nop\nret\n");
  // A failed ASSERT inside the helper ends only the helper, so the test has to look for the
  // failure and stop by itself.
  if (HasFailure()) return;
  SaveInPlace(p, "nop\nnop\nret\n");
  WriteFile(p.folder + "/notes.txt", "a file beside it\n");
  SaveByRename(p, "nop\nnop\nnop\nret\n");
  // An empty result marks load 1 as still running. Were it finished, the changes would have come
  // after the reload and the test would prove nothing about changes during one.
  ASSERT_TRUE(ReadHostLog(p).loads[1].result.empty()) << "the reload ended before the changes";
  unlink(hold.c_str());
  HostLog log = WaitUntilSettled(p, 800);
  // The start, the held reload and one more. The in-place save was replaced before the hold ended,
  // so its text must not appear as a load.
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
  // The same file name one level down: a watcher that compared names without their folder would
  // reload.
  WriteFile(sub + "/kelp.s", "nop\n");
  WriteFile(sub + "/other", "x\n");
  ASSERT_TRUE(MoveOver(sub + "/other", sub + "/moved"));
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
  // The folder is made again only after the host has reported the loss; otherwise it could be back
  // before the watcher noticed anything.
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("is gone") != std::string::npos;
  }));
  EXPECT_TRUE(HostRunning(p));
  ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
  WriteFile(p.file, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  EXPECT_NE(HostErrors(p).find("is back"), std::string::npos);
  WaitUntilSettled(p);
  // The count is read here, not assumed: the folder and its file come back in separate steps, and
  // this test does not fix how many loads that takes. The save below must then add a load of its
  // own, which shows that the new folder is watched and was not just read once.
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
  // Where a folder deleted under an open handle stays until the handle goes (Wine, older
  // Windows), the watch let go of the program folder only after the parent's turn had passed.
  for (int tries = 0; Exists(p.dataHome) && tries < 50; tries++) {
    RemoveTree(p.dataHome);
    Pause(100);
  }
  ASSERT_EQ(mkdir(p.dataHome.c_str(), 0700), 0);
  // The pauses let the parent, the folder and the file appear one at a time, so the watcher has to
  // work its way down the path again.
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

// A folder above the program folder renamed, and the path made again: the watch follows the
// path, so saves there load, and a write in the folder moved away does not.
TEST(Watcher, AFolderAboveTheProgramFolderMovedAwayIsLeftForThePathMadeAgain) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  std::string aside = p.root + "/data-aside";
  // The old folder lives on under another name, so a watch on it would stay valid; the path is
  // what has changed.
  ASSERT_TRUE(MoveOver(p.dataHome, aside));
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("is gone") != std::string::npos;
  })) << HostErrors(p);
  ASSERT_EQ(mkdir(p.dataHome.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
  WriteFile(p.file, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); })) << HostErrors(p);
  // Settling first keeps a late reload of the new path's text from being blamed on the write in
  // the folder moved away.
  WaitUntilSettled(p, 500);
  WriteFile(aside + "/zuno/kelp.s", "nop\nnop\nnop\nret\n");  // not on the path any more
  HostLog log = WaitUntilSettled(p, 700);
  EXPECT_EQ(log.loads.size(), 2u) << "a write in the folder moved away loaded";
  SaveInPlace(p, "nop\nnop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", 2); }));
  ExpectWatcherOrder(WaitUntilSettled(p));
}

TEST(Watcher, AFolderMovedAwayAndBackIsWatchedAgain) {
  Host host;
  HostProcess& p = host.process;
  StartWithProgram(p, "ret\n");
  std::string aside = p.root + "/aside";
  ASSERT_TRUE(MoveOver(p.folder, aside));
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("is gone") != std::string::npos;
  }));
  // The text changes while the folder is away and is not written again after the return, so the
  // return itself has to cause the load.
  WriteFile(aside + "/kelp.s", "nop\nret\n");  // not the program folder any more
  Pause(200);
  EXPECT_EQ(ReadHostLog(p).loads.size(), 1u);
  ASSERT_TRUE(MoveOver(aside, p.folder));
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 1); }));
  ExpectWatcherOrder(WaitUntilSettled(p));
}

}  // namespace
