// The file services that loading relies on, over real files, alike on every host.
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
