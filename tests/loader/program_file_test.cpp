// The program file at start-up: where it is, what a first start writes, what failures say.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "example_text.h"
#include "host_process.h"
#include "host_steps.h"
#include "file_steps.h"

namespace {

// Runs a real host process over a folder of its own in each case and compares what it leaves
// behind: files and modes, its reload log and its stderr. A test first arranges files and
// environment, since the host looks for its program at start-up, then starts the host, waits for a
// log or stderr condition, and only then checks. CountOf lets a test demand that a line appears
// exactly once; it resumes one character after each hit, so overlapping hits count too.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

TEST(ProgramFile, FirstStartCreatesTheFolderAndTheExample) {
  struct Case {
    // One setting of XDG_DATA_HOME. Only an absolute value is followed; unset, empty and relative
    // must all end in HOME's .local/share.
    const char* name;
    bool absoluteDataHome;
    const char* dataHomeValue;  // used when not absolute; null leaves it unset
  };
  const Case cases[] = {
      {"XDG_DATA_HOME absolute", true, nullptr},
      {"XDG_DATA_HOME unset", false, nullptr},
      {"XDG_DATA_HOME empty", false, ""},
      {"XDG_DATA_HOME relative", false, "relative/data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    HostProcess& p = host.process;
    std::string home = p.root + "/home";
    std::string folder = c.absoluteDataHome ? p.folder : home + "/.local/share/zuno";
    // HOME is set in every case, so the absolute case also proves that XDG_DATA_HOME wins over it.
    std::vector<std::string> environment = {"HOME=" + home};
    // A null value adds no entry at all, while "" adds "XDG_DATA_HOME=", a variable that is set
    // but empty: two different cases for the host.
    if (c.absoluteDataHome) environment.push_back("XDG_DATA_HOME=" + p.dataHome);
    else if (c.dataHomeValue) environment.push_back(std::string("XDG_DATA_HOME=") + c.dataHomeValue);
    StartHost(p, environment);
    HostLog log = WaitUntilSettled(p);

    EXPECT_EQ(ModeOf(folder), 0700u);
    if (!c.absoluteDataHome) {
      EXPECT_EQ(ModeOf(home + "/.local"), 0700u) << "parents as needed";
    }
    EXPECT_EQ(ReadFile(folder + "/kelp.s"), std::string(exampleText));
    ASSERT_EQ(log.loads.size(), 1u);
    EXPECT_EQ(log.loads[0].text, exampleText);
    EXPECT_EQ(log.loads[0].result, "size = 100");
    // The line feed in the pattern makes the path end there, so a longer path would not count.
    EXPECT_EQ(CountOf(HostErrors(p), "program file: " + folder + "/kelp.s\n"), 1u);
    ExpectWatcherOrder(log);
  }
}

TEST(ProgramFile, AnExistingFileIsLoadedAndNeverWritten) {
  // The empty text matters: a file that exists but holds nothing must stay empty and load as size
  // 0, not be filled with the example. In the other, nop and ret take one byte each, hence size 2.
  for (std::string program : {std::string(""), std::string("nop\nret\n")}) {
    SCOPED_TRACE("file holds \"" + program + "\"");
    Host host;
    StartWithProgram(host.process, program);
    HostLog log = ReadHostLog(host.process);
    EXPECT_EQ(ReadFile(host.process.file), program);
    ASSERT_EQ(log.loads.size(), 1u);
    EXPECT_EQ(log.loads[0].text, program);
    EXPECT_EQ(log.loads[0].result, "size = " + std::to_string(program.empty() ? 0 : 2));
    ExpectWatcherOrder(log);
  }
}

// Each failure: a clear line on stderr, nothing loaded (there is nothing to read), the host
// still running. No line speaks of a program that keeps running: there is none yet.
TEST(ProgramFile, FailuresAreReportedAndTheHostRunsOn) {
  // A way to make start-up fail, and the text stderr must then hold. watching tells whether the
  // host should still end up waiting for changes: true in the rows where the program's folder
  // exists, false where there is no folder to watch.
  struct Case {
    const char* name;
    void (*arrange)(const HostProcess&);
    bool withDataHome;
    const char* report;
    bool watching;
    // Null leaves HOME out of the environment and "" sets it empty, which the host reports
    // differently. Rows that don't name it get null.
    const char* home = nullptr;  // HOME's value, without XDG_DATA_HOME
  };
  const Case cases[] = {
      {"no HOME and no XDG_DATA_HOME", [](const HostProcess&) {}, false, "(HOME is not set)", false},
      {"an empty HOME", [](const HostProcess&) {}, false, "(HOME is empty)", false, ""},
      // Relative to the folder ZUNO was started in: another folder every time.
      {"a relative HOME", [](const HostProcess&) {}, false,
       "(HOME is not an absolute path: zuno-relative-home)", false, "zuno-relative-home"},
      {"the data folder is a file", [](const HostProcess& p) { WriteFile(p.dataHome, "x"); }, true,
       "cannot create the folder", false},
      {"kelp.s is a folder",
       [](const HostProcess& p) {
         // mkdir makes one level at a time, so the parents come first.
         mkdir(p.dataHome.c_str(), 0700);
         mkdir(p.folder.c_str(), 0700);
         mkdir(p.file.c_str(), 0700);
       },
       true, "Is a directory", true},
      {"kelp.s cannot be read",
       [](const HostProcess& p) {
         mkdir(p.dataHome.c_str(), 0700);
         mkdir(p.folder.c_str(), 0700);
         WriteFile(p.file, "ret\n");
         chmod(p.file.c_str(), 0);
       },
       true, "Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The std::string makes this compare the characters; two const char* would compare addresses.
    if (c.report == std::string("Permission denied") && geteuid() == 0) {
      std::printf("skipped \"%s\": root reads every file\n", c.name);
      continue;
    }
    Host host;
    HostProcess& p = host.process;
    c.arrange(p);
    // For the first row this stays the whole environment, with neither HOME nor XDG_DATA_HOME in
    // it.
    std::vector<std::string> environment = {"LANG=C"};
    if (c.withDataHome) environment = {"XDG_DATA_HOME=" + p.dataHome};
    if (c.home) environment.push_back(std::string("HOME=") + c.home);
    StartHost(p, environment);
    // The condition ignores the log it is handed and reads stderr, because a failed start logs no
    // load to wait for.
    EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
      return HostErrors(p).find(c.report) != std::string::npos;
    })) << HostErrors(p);
    // That nothing loads can't be waited for, so a late load gets time to show up before the log
    // is read.
    Pause(300);
    HostLog log = ReadHostLog(p);
    EXPECT_TRUE(HostRunning(p));
    EXPECT_EQ(log.loads.size(), 0u);
    EXPECT_EQ(log.waiting, c.watching ? 1 : 0);
    EXPECT_EQ(HostErrors(p).find("keeps running"), std::string::npos) << HostErrors(p);
    EXPECT_FALSE(Exists("zuno-relative-home")) << "made in the folder the test runs in";
  }
}

// A first start on a full disk leaves no empty or partial kelp.s behind to run nothing forever.
TEST(ProgramFile, AFirstStartOnAFullDiskLeavesNoFile) {
  Host host;
  HostProcess& p = host.process;
  mkdir(p.dataHome.c_str(), 0700);
  // A tmpfs of 64 KiB gives a disk that can really be filled. It has to be mounted before the
  // program folder is made, as a mount hides whatever the directory held.
  if (mount("zuno-test", p.dataHome.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno) << "); needs root";
  // Unmounts on every way out, a failed ASSERT included. Being declared after host, it is
  // destroyed before it, so the mount may still be in use; MNT_DETACH detaches it even then.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{p.dataHome};
  ASSERT_EQ(mkdir(p.folder.c_str(), 0700), 0);
  int fill = open((p.dataHome + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
  char block[4096] = {};
  // A short write still counts as progress; the loop ends once not one more byte fits, after at
  // most 16 full blocks.
  while (write(fill, block, sizeof block) > 0) {}
  close(fill);
  StartHost(p);
  EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) {
    return HostErrors(p).find("cannot read") != std::string::npos;
  })) << HostErrors(p);
  // Nothing waits for the message about the example program: it must already be on stderr when
  // "cannot read" appears.
  HostLog log = ReadHostLog(p);
  EXPECT_FALSE(Exists(p.file)) << "left a file of " << ReadFile(p.file).size() << " bytes";
  EXPECT_NE(HostErrors(p).find("cannot write the example program"), std::string::npos) << HostErrors(p);
  std::string folderList;
  // Listing the whole folder also catches a partial file left under some other name than kelp.s.
  for (const auto& entry : std::filesystem::directory_iterator(p.folder)) folderList += entry.path().filename().string() + " ";
  EXPECT_EQ(folderList, "") << "nothing left in the folder";
  EXPECT_EQ(log.loads.size(), 0u) << "no file, nothing loaded";
  EXPECT_TRUE(HostRunning(p));
  // Room again: the user's own save is loaded.
  ASSERT_EQ(unlink((p.dataHome + "/fill").c_str()), 0);
  // Nothing has loaded so far, so this save must become the first load, without a restart of the
  // host.
  WriteFile(p.file, "nop\nret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 0); }));
}

}  // namespace
