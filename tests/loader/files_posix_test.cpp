// The file services on Linux: what is not a regular file, the folders' permission bits, the
// pictures folder and new files that never replace one.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/files.h"
#include "file_steps.h"

namespace {

TEST(Files, ReadFileStartRefusesWhatIsNotARegularFileWithoutBlocking) {
  Folder folder;
  mkdir((folder.path + "/dir").c_str(), 0700);
  // With no writer on the FIFO, a plain blocking open for reading would wait here forever.
  mkfifo((folder.path + "/fifo").c_str(), 0600);
  const char* names[] = {"/dir", "/fifo", "/missing"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    char buffer[16];
    // The outputs start with wrong values, so the checks below pass only if a refused read resets
    // both of them.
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
  // The trailing slash also covers a path whose last part is empty.
  EXPECT_TRUE(CreateFolders(deep + "/", 0700, &error)) << "an existing folder is fine";
  WriteFile(folder.path + "/file", "x");
  // The first call has the file as the last part of the path, the second has it where a parent
  // folder should be.
  EXPECT_FALSE(CreateFolders(folder.path + "/file", 0700, &error));
  EXPECT_FALSE(CreateFolders(folder.path + "/file/below", 0700, &error));
  EXPECT_FALSE(error.empty());
}

// Each way the pictures folder is named, in the order xdg-user-dir takes them, then the fall-backs.
TEST(Files, PicturesFolderIsTheUserDirsOneThenTheEnvironmentsThenPicturesThenHome) {
  Folder folder;
  std::string home = folder.path + "/home", config = folder.path + "/config";
  mkdir(home.c_str(), 0700);
  mkdir(config.c_str(), 0700);
  const char* savedHome = getenv("HOME");
  // Copied before the setenv below, since changing the variable may invalidate the pointer from
  // getenv.
  std::string oldHome = savedHome ? savedHome : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("XDG_PICTURES_DIR");
  std::string error;
  // From here each step adds a source that outranks those already in place, and the lower ones
  // stay set, so every result shows precedence and not just that the source is read.
  EXPECT_EQ(UserPicturesFolder(&error), home) << "nothing named, no ~/Pictures";
  mkdir((home + "/Pictures").c_str(), 0700);
  EXPECT_EQ(UserPicturesFolder(&error), home + "/Pictures");
  setenv("XDG_PICTURES_DIR", "/elsewhere/pictures/", 1);
  // The trailing slash of the variable is dropped from the result.
  EXPECT_EQ(UserPicturesFolder(&error), "/elsewhere/pictures");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the next call reads it.
  std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  // The comment and the desktop entry are passed over, $HOME is expanded, and the file wins over
  // the variable that is still set.
  EXPECT_EQ(UserPicturesFolder(&error), home + "/Bilder");
  std::ofstream(config + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/shots\"\n";
  // An absolute path in the file is taken without the home folder in front.
  EXPECT_EQ(UserPicturesFolder(&error), "/srv/shots");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_PICTURES_DIR");
  if (savedHome) setenv("HOME", oldHome.c_str(), 1);
}

TEST(Files, OpenNewFileNeverReplacesOne) {
  Folder folder;
  std::string path = folder.path + "/picture.png";
  std::FILE* first = OpenNewFile(path.c_str());
  ASSERT_NE(first, nullptr);
  std::fputs("first", first);
  std::fclose(first);
  // Cleared so that the EEXIST below can only come from the second open.
  errno = 0;
  EXPECT_EQ(OpenNewFile(path.c_str()), nullptr);
  EXPECT_EQ(errno, EEXIST);
  std::ifstream file(path);
  std::string text;
  file >> text;
  EXPECT_EQ(text, "first");
}

}  // namespace
