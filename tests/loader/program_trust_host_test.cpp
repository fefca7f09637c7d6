// Nobody else's code runs as the user: a real host over program files and folders that other
// users can or cannot change, at start-up, on a reload and named as `zuno FILE` does. The tests
// run as root, so the other user is nobody.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host_process.h"
#include "host_steps.h"
#include "file_steps.h"

namespace {

uid_t NobodyUid() {
  passwd* entry = getpwnam("nobody");
  return entry ? entry->pw_uid : 65534;
}

gid_t GroupId(const char* name) {
  group* entry = getgrnam(name);
  return entry ? entry->gr_gid : (gid_t)-1;
}

// `text` with FILE and FOLDER put in for the host's paths.
std::string Filled(std::string text, const HostProcess& p) {
  for (auto [mark, value] : {std::pair{"FILE", p.file}, std::pair{"FOLDER", p.folder}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, strlen(mark), value);
  return text;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

struct Case {
  const char* name;
  void (*arrange)(const HostProcess&);  // on the folder and the file that holds the program
  const char* refusal;                   // the line after "zuno: "; null: it loads
  bool needsRoot;
};

const Case cases[] = {
    {"yours, 0644 in 0755",
     [](const HostProcess& p) {
       chmod(p.folder.c_str(), 0755);
       chmod(p.file.c_str(), 0644);
     },
     nullptr, false},
    {"file 0666", [](const HostProcess& p) { chmod(p.file.c_str(), 0666); },
     "kelp.s can be changed by other users (mode 0666): its code would run as you; chmod go-w FILE", false},
    {"folder 0777", [](const HostProcess& p) { chmod(p.folder.c_str(), 0777); },
     "kelp.s is in a folder that other users can change (mode 0777): code put in its place would run "
     "as you; chmod go-w FOLDER",
     false},
    {"folder 1777, file 0644 yours",
     [](const HostProcess& p) {
       chmod(p.folder.c_str(), 01777);
       chmod(p.file.c_str(), 0644);
     },
     nullptr, false},
    {"file owned by nobody", [](const HostProcess& p) { (void)!chown(p.file.c_str(), NobodyUid(), -1); },
     "kelp.s is owned by nobody: its code would run as you; copy it to a file of your own", true},
    {"folder owned by nobody", [](const HostProcess& p) { (void)!chown(p.folder.c_str(), NobodyUid(), -1); },
     "kelp.s is in a folder owned by nobody: code put in its place would run as you; move it to a "
     "folder of your own",
     true},
    {"file 0664 in nobody's own group",
     [](const HostProcess& p) {
       (void)!chown(p.file.c_str(), -1, GroupId("nogroup"));
       chmod(p.file.c_str(), 0664);
     },
     "kelp.s can be changed by other users (mode 0664): its code would run as you; chmod go-w FILE", true},
    {"file 0664 in root's group, which holds no one else",
     [](const HostProcess& p) {
       (void)!chown(p.file.c_str(), -1, 0);
       chmod(p.file.c_str(), 0664);
     },
     nullptr, true},
};

// Back to the user's own 0700 folder and 0600 file.
void Fix(const HostProcess& p) {
  (void)!chown(p.folder.c_str(), geteuid(), getegid());
  (void)!chown(p.file.c_str(), geteuid(), getegid());
  chmod(p.folder.c_str(), 0700);
  chmod(p.file.c_str(), 0600);
}

void MakeProgram(const HostProcess& p, const std::string& text) {
  mkdir(p.dataHome.c_str(), 0700);
  mkdir(p.folder.c_str(), 0700);
  WriteFile(p.file, text);
}

bool Refused(const HostProcess& p, const Case& c) {
  return WaitForLog(p, [&](const HostLog&) { return HostErrors(p).find(Filled(c.refusal, p)) != std::string::npos; });
}

// Refused: one line on stderr and nothing in the reload log, loaded: a load and no such line.
void ExpectOutcome(const HostProcess& p, const Case& c, const std::string& text, size_t before) {
  if (c.refusal) {
    EXPECT_TRUE(Refused(p, c)) << HostErrors(p);
    Pause(200);
    EXPECT_EQ(ReadHostLog(p).loads.size(), before) << "the refused file loaded";
    EXPECT_EQ(CountOf(HostErrors(p), "zuno: " + Filled(c.refusal, p) + "\n"), 1u) << HostErrors(p);
  } else {
    EXPECT_TRUE(WaitForLog(p, [&](const HostLog& log) { return HasLoadOf(log, text, before); }))
        << HostErrors(p);
    EXPECT_EQ(HostErrors(p).find("would run as you"), std::string::npos) << HostErrors(p);
  }
}

bool Skipped(const Case& c) {
  if (!c.needsRoot || geteuid() == 0) return false;
  std::printf("skipped \"%s\": only root can give a file to another user\n", c.name);
  return true;
}

TEST(ProgramTrust, AtStartUpOnlyAFileNobodyElseCanChangeLoads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (Skipped(c)) continue;
    Host host;
    HostProcess& p = host.process;
    MakeProgram(p, "nop\nret\n");
    c.arrange(p);
    StartHost(p);
    ExpectOutcome(p, c, "nop\nret\n", 0);
    EXPECT_TRUE(HostRunning(p));
  }
}

// A refused save changes nothing; once fixed, the next save loads.
TEST(ProgramTrust, OnAReloadARefusedSaveKeepsTheProgramUntilItIsFixed) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (Skipped(c)) continue;
    Host host;
    HostProcess& p = host.process;
    StartWithProgram(p, "ret\n");
    ASSERT_EQ(ReadHostLog(p).loads.size(), 1u);
    c.arrange(p);
    WriteFile(p.file, "nop\nret\n");  // in place: owner and mode stay
    ExpectOutcome(p, c, "nop\nret\n", 1);
    if (!c.refusal) continue;
    Fix(p);
    WriteFile(p.file, "nop\nnop\nret\n");
    EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nnop\nret\n", 1); }))
        << HostErrors(p);
  }
}

// `zuno FILE` refuses a file it would not load with exit status 2, before any window.
TEST(ProgramTrust, ANamedFileIsJudgedAlike) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (Skipped(c)) continue;
    Host host;
    HostProcess& p = host.process;
    MakeProgram(p, "nop\nret\n");
    c.arrange(p);
    StartHost(p, {"XDG_DATA_HOME=" + p.root + "/elsewhere", "LOADER_TEST_NAMED_FILE=" + p.file});
    ExpectOutcome(p, c, "nop\nret\n", 0);
    if (c.refusal) {
      EXPECT_TRUE(WaitForLog(p, [&](const HostLog&) { return !HostRunning(p); })) << "still running";
    }
  }
}

// A data folder of someone else's gets no example program and loads nothing.
TEST(ProgramTrust, AProgramFolderOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  Host host;
  HostProcess& p = host.process;
  mkdir(p.dataHome.c_str(), 0755);
  mkdir(p.folder.c_str(), 0755);
  ASSERT_EQ(chown(p.folder.c_str(), NobodyUid(), -1), 0);
  StartHost(p);
  EXPECT_TRUE(Refused(p, cases[5])) << HostErrors(p);
  Pause(200);
  EXPECT_FALSE(Exists(p.file)) << "the example program was written into it";
  EXPECT_EQ(ReadHostLog(p).loads.size(), 0u);
  EXPECT_EQ(HostErrors(p).find("cannot read"), std::string::npos) << HostErrors(p);
}

// --trust runs what the rule refuses, and says so once, not on every save.
TEST(ProgramTrust, TheTrustOptionLoadsARefusedFileWithOneWarning) {
  Host host;
  HostProcess& p = host.process;
  MakeProgram(p, "nop\nret\n");
  chmod(p.file.c_str(), 0666);
  StartHost(p, {"XDG_DATA_HOME=" + p.dataHome, "LOADER_TEST_TRUST=1"});
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "nop\nret\n", 0); }));
  WriteFile(p.file, "ret\n");
  EXPECT_TRUE(WaitForLog(p, [](const HostLog& log) { return HasLoadOf(log, "ret\n", 1); }));
  std::string errors = HostErrors(p);
  EXPECT_EQ(CountOf(errors, "zuno: warning: kelp.s can be changed by other users (mode 0666); "
                            "running it as --trust asks\n"), 1u) << errors;
  EXPECT_EQ(errors.find("its code would run as you"), std::string::npos) << errors;
}

}  // namespace
