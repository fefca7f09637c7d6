// LoadProgram on program files that cannot be read, of the kinds only POSIX file systems make:
// the program keeps running as it was.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "load_fixture.h"
#include "loader/program_file.h"

namespace {

// Each kind of kelp.s that cannot be read (a folder: tests/loader/load_program_test.cpp): the program
// keeps running as it was, with nothing logged, and the next good file loads as usual. None of
// them may hang the load (a FIFO without a writer, an endless device).
TEST_F(LoadProgramTest, AFileThatCannotBeReadChangesNothing) {
  struct Case {
    const char* name;
    void (*arrange)(const std::string& path);
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "not a regular file"},
      {"a link to /dev/zero", [](const std::string& path) { symlink("/dev/zero", path.c_str()); },
       "not a regular file"},
      {"a link loop", [](const std::string& path) { symlink("kelp.s", path.c_str()); },
       "Too many levels of symbolic links"},
      {"missing", [](const std::string&) {}, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load("mov eax, 7\nret\n");
    ProgramState before = StateNow();
    RemoveTree(programFilePath);
    c.arrange(programFilePath);
    LoadOutput output = CapturedLoad(folder);
    EXPECT_EQ(output.out, "") << "no log entry";
    EXPECT_NE(output.err.find("cannot read " + programFilePath + ": " + c.reason), std::string::npos)
        << output.err;
    ExpectUnchanged(before);
    RemoveTree(programFilePath);
    EXPECT_EQ(Load("nop\nret\n").out, sep + "nop\nret\n\n" + sep + "size = 2\n");
    EXPECT_EQ(eventLoads, before.events + 1);
  }
}

// Root reads every file: the load then runs in a child under another user id.
TEST_F(LoadProgramTest, AFileWithoutReadPermissionChangesNothing) {
  Load("mov eax, 7\nret\n");
  chmod(folder.c_str(), 0755);
  chmod(programFilePath.c_str(), 0);
  uid_t other = 65534;  // nobody
  if (geteuid() != 0 && access(programFilePath.c_str(), R_OK) == 0)
    GTEST_SKIP() << "this user reads a file without read permission and cannot become another";
  ProgramState before = StateNow();
  for (const char* name : {"/out", "/err"}) {  // for the child to write its output into
    WriteFile(folder + name, "");
    chmod((folder + name).c_str(), 0666);
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && setuid(other) != 0) _exit(3);
    LoadOutput output = CapturedLoad(folder);
    bool same = StateNow().source == before.source && StateNow().code == before.code &&
                eventLoads == before.events;
    _exit(!output.out.empty() ? 4 : output.err.find("Permission denied") == std::string::npos ? 5
                                  : same ? 0 : 6);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no setuid, 4: logged, 5: no message, 6: guest memory changed";
}

}  // namespace
