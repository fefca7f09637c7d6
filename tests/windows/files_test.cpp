// The Windows file services that loading relies on, over real files in a real folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::filesystem::path made = std::filesystem::path(base) / ("zuno-files-" + std::to_string(GetTickCount64()));
    std::filesystem::create_directories(made);
    path = made.string();
  }
  ~Folder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path, ignored);
  }
  std::string operator/(const char* name) const { return JoinPath(path, name); }
};

// Binary mode keeps "\n" as one byte. The stream is a temporary, so the file is flushed and closed
// before the caller goes on to read it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Binary again, so CR and LF come back unchanged. A file that cannot be opened reads as empty
// text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(WindowsFiles, ReadFileStartTakesAtMostTheCapacityAndSaysWhetherMoreFollows) {
  const size_t capacity = 8191;
  struct Case {
    size_t fileSize, expectedCount;
    bool expectedLonger;
  };
  // The edge lies between 8191 bytes, which fill the capacity with nothing left over, and 8192,
  // where one byte remains and `longer` must be true.
  const Case cases[] = {{0, 0, false}, {10, 10, false}, {8191, 8191, false}, {8192, 8191, true}, {70000, 8191, true}};
  Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileSize);
    std::string content(c.fileSize, 0);
    // Scatters CR and LF among letters, so text-mode translation would show: i = 0 and 7 give CR,
    // 5 gives LF, and 35 gives CR because the test for 7 comes first.
    for (size_t i = 0; i < c.fileSize; i++) content[i] = (char)(i % 7 == 0 ? '\r' : i % 5 == 0 ? '\n' : 'a' + i % 26);
    WriteFile(folder / "f", content);
    std::string buffer(capacity + 1, '#');
    // No case expects a count of 99, so a call that leaves it unset fails the check.
    size_t count = 99;
    bool longer = true;
    std::string error;
    ASSERT_TRUE(ReadFileStart((folder / "f").c_str(), buffer.data(), capacity, &count, &longer, &error)) << error;
    EXPECT_EQ(count, c.expectedCount);
    EXPECT_EQ(longer, c.expectedLonger);
    EXPECT_EQ(buffer.substr(0, count), content.substr(0, count)) << "bytes as they are, CR and LF";
  }
}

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
    // Starts from values that a refusal must overwrite: count has to become 0 and longer false.
    size_t count = 5;
    bool longer = true;
    std::string error;
    EXPECT_FALSE(ReadFileStart((folder / c.name).c_str(), buffer, sizeof buffer, &count, &longer, &error));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(longer);
    EXPECT_EQ(error, c.error);
  }
}

TEST(WindowsFiles, CreateFileOnceWritesAWholeNewFileAndNeverTouchesAnExistingOne) {
  Folder folder;
  std::string path = folder / "kelp.s";
  std::string error;
  EXPECT_EQ(CreateFileOnce(path.c_str(), "new\n", 4, &error), FileCreated);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadFile(path), "new\n");
  size_t entries = 0;
  // Counts what is in the folder, so a leftover working file would make the total 2.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path)) entries += entry.exists();
  EXPECT_EQ(entries, 1u) << "only the file itself is left in the folder";
  // Emptied first, so that a second write of "new\n" would be noticed; an empty file still counts
  // as existing.
  WriteFile(path, "");
  EXPECT_EQ(CreateFileOnce(path.c_str(), "new\n", 4, &error), FileExisted);
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(CreateFileOnce((folder / "no\\such\\folder").c_str(), "x", 1, &error), FileNotCreated);
  EXPECT_FALSE(error.empty());
}

TEST(WindowsFiles, CreateFoldersMakesEveryMissingParentAndFailsOnAFileInTheWay) {
  Folder folder;
  std::string error;
  // Mixes both separators, and none of a, b and c exists yet.
  std::string deep = folder / "a\\b/c";
  ASSERT_TRUE(CreateFolders(deep, 0700, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a\\b\\c"));
  EXPECT_TRUE(CreateFolders(deep, 0700, &error)) << "an existing folder is fine";
  WriteFile(folder / "file", "x");
  EXPECT_FALSE(CreateFolders(folder / "file", 0700, &error));
  // Here the file stands where a parent folder is needed, not at the end of the path.
  EXPECT_FALSE(CreateFolders(folder / "file\\below", 0700, &error));
  EXPECT_FALSE(error.empty());
}

TEST(WindowsFiles, TheProgramFolderIsInTheRoamingApplicationData) {
  std::string error;
  std::string folder = UserDataFolder(&error);
  EXPECT_EQ(error, "");
  // The expected ending is 16 characters long; for a shorter folder the subtraction below would
  // wrap round.
  ASSERT_GE(folder.size(), 16u);
  EXPECT_EQ(folder.substr(folder.size() - 16), "\\AppData\\Roaming");
  EXPECT_EQ(JoinPath(JoinPath(folder, "zuno"), "kelp.s"), folder + "\\zuno\\kelp.s");
  // A folder that already ends in a backslash gets no second one.
  EXPECT_EQ(JoinPath("C:\\", "zuno"), "C:\\zuno");
}

}  // namespace
