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

}  // namespace
