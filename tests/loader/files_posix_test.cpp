// The file services on Linux: what is not a regular file, and the folders' permission bits.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "file_steps.h"

namespace {

TEST(Files, ReadFileStartRefusesWhatIsNotARegularFileWithoutBlocking) {
  Folder folder;
  mkdir((folder.path + "/dir").c_str(), 0700);
  mkfifo((folder.path + "/fifo").c_str(), 0600);
  const char* names[] = {"/dir", "/fifo", "/missing"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    char buffer[16];
    size_t count = 5;
    bool longer = true;
    std::string error;
    EXPECT_FALSE(ReadFileStart((folder.path + name).c_str(), buffer, sizeof buffer, &count, &longer, &error));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(longer);
    EXPECT_FALSE(error.empty());
  }
}

TEST(Files, CreateFoldersMakesEveryMissingParentAndFailsOnAFileInTheWay) {
  Folder folder;
  std::string error;
  std::string deep = folder.path + "/a/b/c";
  ASSERT_TRUE(CreateFolders(deep, 0700, &error)) << error;
  for (const char* part : {"/a", "/a/b", "/a/b/c"}) EXPECT_EQ(ModeOf(folder.path + part), 0700u) << part;
  EXPECT_TRUE(CreateFolders(deep + "/", 0700, &error)) << "an existing folder is fine";
  WriteFile(folder.path + "/file", "x");
  EXPECT_FALSE(CreateFolders(folder.path + "/file", 0700, &error));
  EXPECT_FALSE(CreateFolders(folder.path + "/file/below", 0700, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
