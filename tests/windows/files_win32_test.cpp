// The file services on Windows, over real files in a real folder: refusals in the Linux words,
// both separators, the roaming folder. What is alike on both hosts is in tests/loader/files_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/files.h"
#include "temp_folder.h"
#include "test_folder.h"

namespace {

TEST(WindowsFiles, ReadFileStartRefusesAFolderAndAMissingFileInTheLinuxWords) {
  Folder folder;
  CreateDirectoryW(std::filesystem::path(folder / "dir").wstring().c_str(), nullptr);
  struct Case {
    const char* name;
    const char* error;
  };
  for (const Case& c : {Case{"dir", "Is a directory"}, Case{"missing", "No such file or directory"}}) {
    SCOPED_TRACE(c.name);
    char buffer[16];
    size_t count = 5;
    bool longer = true;
    std::string error;
    EXPECT_FALSE(ReadFileStart((folder / c.name).c_str(), buffer, sizeof buffer, &count, &longer, &error));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(longer);
    EXPECT_EQ(error, c.error);
  }
}

TEST(WindowsFiles, CreateFoldersMakesEveryMissingParentAndFailsOnAFileInTheWay) {
  Folder folder;
  std::string error;
  std::string deep = folder / "a\\b/c";
  ASSERT_TRUE(CreateFolders(deep, 0700, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a\\b\\c"));
  EXPECT_TRUE(CreateFolders(deep, 0700, &error)) << "an existing folder is fine";
  WriteFile(folder / "file", "x");
  EXPECT_FALSE(CreateFolders(folder / "file", 0700, &error));
  EXPECT_FALSE(CreateFolders(folder / "file\\below", 0700, &error));
  EXPECT_FALSE(error.empty());
}

TEST(WindowsFiles, TheProgramFolderIsInTheRoamingApplicationData) {
  std::string error;
  std::string folder = UserDataFolder(&error);
  EXPECT_EQ(error, "");
  ASSERT_GE(folder.size(), 16u);
  EXPECT_EQ(folder.substr(folder.size() - 16), "\\AppData\\Roaming");
  EXPECT_EQ(JoinPath(JoinPath(folder, "zuno"), "kelp.s"), folder + "\\zuno\\kelp.s");
  EXPECT_EQ(JoinPath("C:\\", "zuno"), "C:\\zuno");
}

// Another program holding kelp.s open without sharing it (an editor locking its file) is a failed
// read, said so, which the load then keeps the running program for.
TEST(WindowsFiles, ReadFileStartRefusesAFileHeldWithoutSharing) {
  Folder folder;
  WriteFile(folder / "kelp.s", "nop\nret\n");
  std::wstring path = std::filesystem::path(folder / "kelp.s").wstring();
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  char buffer[16];
  size_t count = 5;
  bool longer = true;
  std::string error;
  EXPECT_FALSE(ReadFileStart((folder / "kelp.s").c_str(), buffer, sizeof buffer, &count, &longer, &error));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(error, "another program holds it open without sharing it");
  CloseHandle(held);
  EXPECT_TRUE(ReadFileStart((folder / "kelp.s").c_str(), buffer, sizeof buffer, &count, &longer, &error));
  EXPECT_EQ(count, 8u);
}

// The output checks of zuno-run: an existing file is left as it was, a missing one is made (and
// said so, to be removed when unused), a folder is refused; one file by two names is one file.
TEST(WindowsFiles, OutputFilesAreProbedWithoutChangeAndComparedByIdentity) {
  Folder folder;
  WriteFile(folder / "old.png", "an earlier picture");
  CreateDirectoryW(std::filesystem::path(folder / "dir").wstring().c_str(), nullptr);
  std::string error;
  EXPECT_EQ(ProbeOutputFile((folder / "old.png").c_str(), &error), OutputWritable);
  EXPECT_EQ(ReadFile(folder / "old.png"), "an earlier picture");
  EXPECT_EQ(ProbeOutputFile((folder / "new.gif").c_str(), &error), OutputCreated);
  EXPECT_TRUE(std::filesystem::exists(folder / "new.gif"));
  EXPECT_TRUE(RemoveFile((folder / "new.gif").c_str()));
  EXPECT_EQ(ProbeOutputFile((folder / "dir").c_str(), &error), OutputRefused);
  EXPECT_EQ(error, "Is a directory");
  EXPECT_EQ(ProbeOutputFile((folder / "no\\such\\x.png").c_str(), &error), OutputRefused);
  EXPECT_TRUE(SameFile((folder / "old.png").c_str(), (folder / "dir\\..\\OLD.PNG").c_str()));
  EXPECT_FALSE(SameFile((folder / "old.png").c_str(), (folder / "dir").c_str()));
  EXPECT_FALSE(SameFile((folder / "old.png").c_str(), (folder / "missing").c_str()));
}

}  // namespace
