// The file services on Windows, over real files in a real folder: refusals in the Linux words,
// both separators, the roaming folder. What is alike on both hosts is in tests/loader/files_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/windows/path_root_win32.h"
#include "platform/windows/text_win32.h"
#include "file_steps.h"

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
  bool byHolder = false;
  EXPECT_FALSE(ReadFileStart((folder / "kelp.s").c_str(), buffer, sizeof buffer, &count, &longer, &error, nullptr,
                             nullptr, nullptr, &byHolder));
  EXPECT_TRUE(byHolder);
  CloseHandle(held);
  EXPECT_TRUE(ReadFileStart((folder / "kelp.s").c_str(), buffer, sizeof buffer, &count, &longer, &error));
  EXPECT_EQ(count, 8u);
}

// The first-start file is written under a temporary name first: whatever is at that name (a
// file left by an earlier run, or a hard link planted to another file) is removed, never written
// through. The held read above also tells that its failure is a holder's, which lets go in time.
TEST(WindowsFiles, TheFirstStartFileNeverWritesThroughWhatIsAtItsTemporaryName) {
  Folder folder;
  WriteFile(folder / "elsewhere.txt", "someone else's file\n");
  std::string temp = folder / (".zuno-new-" + std::to_string(GetCurrentProcessId())).c_str();
  ASSERT_TRUE(CreateHardLinkW(WidePath(temp).c_str(), WidePath(folder / "elsewhere.txt").c_str(), nullptr));
  std::string error;
  EXPECT_EQ(CreateFileOnce((folder / "kelp.s").c_str(), "ret\n", 4, &error), FileCreated) << error;
  EXPECT_EQ(ReadFile(folder / "kelp.s"), "ret\n");
  EXPECT_EQ(ReadFile(folder / "elsewhere.txt"), "someone else's file\n");
  EXPECT_FALSE(Exists(temp));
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

// Whole paths in their extended-length form, from long_path_cases.txt (beside this file).
TEST(WindowsFiles, ExtendedLengthPathsFollowTheTable) {
  std::ifstream cases(ZUNO_LONG_PATH_CASES);
  ASSERT_TRUE(cases) << ZUNO_LONG_PATH_CASES;
  int count = 0;
  for (std::string line; std::getline(cases, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t arrow = line.find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << line;
    EXPECT_EQ(NarrowText(ExtendedLengthPath(WidePath(line.substr(0, arrow))).c_str()), line.substr(arrow + 4))
        << line;
    count++;
  }
  EXPECT_GT(count, 0);
}

// A path as long as MAX_PATH less 12 or longer goes to the file calls whole, in the extended-length
// form (Wine takes long paths anyway; Windows without longPathAware and the policy does not); a
// shorter one as it is. A file can be made and read there.
TEST(WindowsFiles, LongPathsGoToTheFileCallsInTheExtendedLengthForm) {
  Folder folder;
  EXPECT_EQ(NarrowText(WidePath(folder / "kelp.s").c_str()), folder / "kelp.s");
  std::string deep = folder.path;
  while (deep.size() < 300) deep = JoinPath(deep, "a-folder-with-a-long-name");
  std::string file = JoinPath(deep, "kelp.s");
  std::wstring wide = WidePath(file);
  EXPECT_EQ(wide.rfind(L"\\\\?\\", 0), 0u) << NarrowText(wide.c_str());
  EXPECT_EQ(wide.find(L'/'), std::wstring::npos) << "made whole: backslashes only";
  std::string error;
  ASSERT_TRUE(CreateFolders(deep, 0700, &error)) << error;
  EXPECT_EQ(CreateFileOnce(file.c_str(), "ret\n", 4, &error), FileCreated) << error;
  char buffer[16];
  size_t count = 0;
  bool longer = false;
  ASSERT_TRUE(ReadFileStart(file.c_str(), buffer, sizeof buffer, &count, &longer, &error)) << error;
  EXPECT_EQ(std::string(buffer, count), "ret\n");
  RemoveTree(deep.substr(0, folder.path.size() + 1 + 25));
}

// The folder walk starts after this part: asking to create `\\server` or `\\?\C:` fails.
TEST(WindowsFiles, PathRootLengthEndsAtTheDriveOrTheServersShare) {
  struct Case {
    const wchar_t* path;
    size_t root;
  };
  for (const Case& c : {Case{L"C:\\Users\\Jos\u00e9\\AppData", 3}, Case{L"C:", 2}, Case{L"C:zuno", 2},
                        Case{L"\\zuno", 1}, Case{L"zuno\\a", 0}, Case{L"", 0},
                        Case{L"\\\\server\\share\\AppData\\Roaming", 14}, Case{L"//server/share/x", 14},
                        Case{L"\\\\server\\share", 14}, Case{L"\\\\server", 8},
                        Case{L"\\\\?\\C:\\x", 7}, Case{L"\\\\?\\UNC\\server\\share\\x", 20},
                        Case{L"\\\\.\\pipe\\x", 8}}) {
    SCOPED_TRACE(NarrowText(c.path));
    EXPECT_EQ(PathRootLength(c.path), c.root);
  }
}

TEST(WindowsFiles, CreateFoldersWalksAPathWithTheLongPathPrefix) {
  Folder folder;
  std::string error;
  ASSERT_TRUE(CreateFolders("\\\\?\\" + (folder / "a\\b"), 0700, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a\\b"));
}

// A profile folder named José and a program named café.s, as the UTF-8 the rest of ZUNO holds.
TEST(WindowsFiles, NamesBeyondAsciiAreMadeReadAndOpenedByTheirWideSpelling) {
  Folder folder;
  std::string error;
  std::string profile = folder / "Jos\xC3\xA9";
  ASSERT_TRUE(CreateFolders(profile + "\\zuno", 0700, &error)) << error;
  std::filesystem::path wide = std::filesystem::path(folder.path) / L"Jos\u00e9" / L"zuno";
  EXPECT_TRUE(std::filesystem::is_directory(wide));
  std::string program = JoinPath(profile + "\\zuno", "caf\xC3\xA9.s");
  ASSERT_EQ(CreateFileOnce(program.c_str(), "nop\n", 4, &error), FileCreated) << error;
  EXPECT_TRUE(std::filesystem::exists(wide / L"caf\u00e9.s"));
  char buffer[16];
  size_t count = 0;
  bool longer = false;
  ASSERT_TRUE(ReadFileStart(program.c_str(), buffer, sizeof buffer, &count, &longer, &error)) << error;
  EXPECT_EQ(std::string(buffer, count), "nop\n");
  std::FILE* picture = OpenFile(JoinPath(profile, "b\xC3\xA4r.png").c_str(), "wb");
  ASSERT_NE(picture, nullptr);
  std::fclose(picture);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.path) / L"Jos\u00e9" / L"b\u00e4r.png"));
}

// What a console is given for the log's bytes: their UTF-16, a byte that is no UTF-8 as U+FFFD.
TEST(WindowsText, ConsoleTextIsTheUtf16OfTheLogsUtf8) {
  struct Case {
    const char* utf8;
    const wchar_t* utf16;
  };
  for (const Case& c : {Case{"", L""}, Case{"size = 7\n", L"size = 7\n"}, Case{"caf\xC3\xA9.s", L"caf\u00e9.s"},
                        Case{"\xE2\x82\xAC 5", L"\u20ac 5"}, Case{"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
                        Case{"a\xFF" "b", L"a\uFFFDb"}, Case{"; \xE6\x97\xA5\xE6\x9C\xAC\n", L"; \u65e5\u672c\n"}}) {
    SCOPED_TRACE(c.utf8);
    EXPECT_TRUE(WideText(c.utf8, std::strlen(c.utf8)) == c.utf16);
  }
}

}  // namespace
