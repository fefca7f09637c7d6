// The file services that loading relies on, over real files.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "temp_folder.h"

namespace {

struct Folder {
  std::string path = MakeTempFolder();
  ~Folder() { RemoveTree(path); }
};

TEST(Files, ReadFileStartTakesAtMostTheCapacityAndSaysWhetherMoreFollows) {
  const size_t capacity = 8191;
  struct Case {
    size_t fileSize;
    size_t expectedCount;
    bool expectedLonger;
  };
  const Case cases[] = {{0, 0, false}, {10, 10, false}, {8191, 8191, false}, {8192, 8191, true},
                        {70000, 8191, true}};
  Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE("file of " + std::to_string(c.fileSize) + " bytes");
    std::string content(c.fileSize, 0);
    for (size_t i = 0; i < c.fileSize; i++) content[i] = (char)('a' + i % 26);
    WriteFile(folder.path + "/f", content);
    std::string buffer(capacity + 1, '#');
    size_t count = 99;
    bool longer = true;
    std::string error;
    ASSERT_TRUE(ReadFileStart((folder.path + "/f").c_str(), buffer.data(), capacity, &count, &longer, &error));
    EXPECT_EQ(count, c.expectedCount);
    EXPECT_EQ(longer, c.expectedLonger);
    EXPECT_EQ(buffer.substr(0, count), content.substr(0, count));
    EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
  }
}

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

TEST(Files, CreateFileOnceNeverTouchesAnExistingFile) {
  Folder folder;
  std::string path = folder.path + "/kelp.s";
  std::string error;
  EXPECT_EQ(CreateFileOnce(path.c_str(), "new\n", 4, &error), FileCreated);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadFile(path), "new\n");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path)) entries += entry.exists();
  EXPECT_EQ(entries, 1u) << "only the file itself is left in the folder";
  WriteFile(path, "");
  EXPECT_EQ(CreateFileOnce(path.c_str(), "new\n", 4, &error), FileExisted);
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(CreateFileOnce((folder.path + "/no/such/folder").c_str(), "x", 1, &error), FileNotCreated);
  EXPECT_FALSE(error.empty());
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
