// The file services that loading relies on, over real files, alike on every host.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "file_steps.h"

namespace {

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
    for (size_t i = 0; i < c.fileSize; i++) content[i] = (char)(i % 7 == 0 ? '\r' : i % 5 == 0 ? '\n' : 'a' + i % 26);
    WriteFile(folder / "f", content);
    std::string buffer(capacity + 1, '#');
    size_t count = 99;
    bool longer = true;
    std::string error;
    ASSERT_TRUE(ReadFileStart((folder / "f").c_str(), buffer.data(), capacity, &count, &longer, &error)) << error;
    EXPECT_EQ(count, c.expectedCount);
    EXPECT_EQ(longer, c.expectedLonger);
    EXPECT_EQ(buffer.substr(0, count), content.substr(0, count)) << "bytes as they are, CR and LF";
    EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
  }
}

// A reload compares the stamp of the file it read with a look by path after the read: the two
// must agree while nothing happens, and differ once the file is written or another is moved in.
TEST(Files, TheStampOfAReadAgreesWithALookByPathUntilTheFileChanges) {
  Folder folder;
  std::string path = folder / "kelp.s";
  WriteFile(path, "ret\n");
  char buffer[64];
  size_t count = 0;
  bool longer = false;
  std::string error;
  FileStamp read;
  ASSERT_TRUE(ReadFileStart(path.c_str(), buffer, sizeof buffer, &count, &longer, &error, nullptr, &read)) << error;
  EXPECT_TRUE(read.known);
  EXPECT_TRUE(SameStamp(read, ReadFileStamp(path.c_str()))) << "nothing changed";
  // Another file of the same length, written later, moved into its place.
  std::string other = folder / "kelp.s.new";
  WriteFile(other, "nop\n");
  std::filesystem::last_write_time(other, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
  ASSERT_TRUE(MoveOver(other, path));
  FileStamp moved = ReadFileStamp(path.c_str());
  EXPECT_TRUE(moved.known);
  EXPECT_FALSE(SameStamp(read, moved)) << "a file moved into its place";
  WriteFile(path, "nop\nret\n");
  EXPECT_FALSE(SameStamp(moved, ReadFileStamp(path.c_str()))) << "written in place";
  EXPECT_FALSE(ReadFileStamp((folder / "missing").c_str()).known);
}

TEST(Files, CreateFileOnceWritesAWholeNewFileAndNeverTouchesAnExistingOne) {
  Folder folder;
  std::string path = folder / "kelp.s";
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
  std::string missing = JoinPath(JoinPath(folder / "no", "such"), "folder");
  EXPECT_EQ(CreateFileOnce(missing.c_str(), "x", 1, &error), FileNotCreated);
  EXPECT_FALSE(error.empty());
}

}  // namespace
