// The window notice's choice from the command line and environment, and its text for a stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "guest_code.h"
#include "machine/window_notice.h"
#include "programs/notice_option.h"

struct ChoiceCase {
  std::vector<std::string> arguments;  // after the program's name
  const char* environment;             // ZUNO_NO_OVERLAY, or null for unset
  bool enabled;
  std::vector<std::string> left;
};

TEST(WindowNotice, TheChoiceIsTakenFromTheOptionBeforeAnyDoubleDashAndTheEnvironment) {
  const ChoiceCase cases[] = {
      {{}, nullptr, true, {}},
      {{"--no-overlay"}, nullptr, false, {}},
      {{"prog.s", "--no-overlay"}, nullptr, false, {"prog.s"}},
      {{"--", "--no-overlay"}, nullptr, true, {"--", "--no-overlay"}},
      {{"--record", "a.gif"}, "", true, {"--record", "a.gif"}},
      {{"prog.s"}, "1", false, {"prog.s"}},
  };
  for (const ChoiceCase& c : cases) {
    std::vector<std::string> all{"zuno"};
    all.insert(all.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (c.environment) setenv("ZUNO_NO_OVERLAY", c.environment, 1);
    else unsetenv("ZUNO_NO_OVERLAY");
    windowNoticeEnabled = true;
    int argc = int(all.size());
    ChooseWindowNotices(&argc, argv.data());
    std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
    EXPECT_EQ(windowNoticeEnabled, c.enabled) << testing::PrintToString(c.arguments);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(argv[size_t(argc)], nullptr);
  }
  unsetenv("ZUNO_NO_OVERLAY");
  windowNoticeEnabled = true;
}

TEST(WindowNotice, AStopSaysWhatWhereAndWhatRunsNow) {
  GuestStop stop = {};
  stop.cause = TrapInterrupt;
  stop.rip = 0x34012;
  EXPECT_EQ(GuestStopNotice(stop, 12, true), "Timeout at line 12 - back to the last good program");
  EXPECT_EQ(GuestStopNotice(stop, 0, false), "Timeout at 0x34012 - stopped until the next save");
}

// A change only marks the notice: the end of the main loop's pass presents it once, unless a
// frame the program presented has shown it already. Clearing no notice is no change.
TEST(WindowNotice, AChangeIsPresentedOnceByTheEndOfThePassUnlessAFrameShowedIt) {
  static int presents;
  presents = 0;
  ChangeHooks([](MachineHooks& hooks) {
    hooks.noticeChanged = [] {
      ++presents;
      windowNoticeShownVersion = windowNoticeVersion;
    };
  });
  ClearWindowNotice();
  windowNoticeShownVersion = windowNoticeVersion;
  uint32_t version = windowNoticeVersion;
  ClearWindowNotice();
  PresentChangedNotice();
  EXPECT_EQ(presents, 0);
  EXPECT_EQ(windowNoticeVersion, version);
  ShowWindowNotice("one");
  ClearWindowNotice();
  ShowWindowNotice("two");
  EXPECT_EQ(presents, 0) << "presented as it changed";
  PresentChangedNotice();
  PresentChangedNotice();
  EXPECT_EQ(presents, 1);
  ClearWindowNotice();
  windowNoticeShownVersion = windowNoticeVersion;  // a frame of the program's own showed it
  PresentChangedNotice();
  EXPECT_EQ(presents, 1);
  EXPECT_TRUE(windowNotice.empty());
  ChangeHooks([](MachineHooks& hooks) { hooks.noticeChanged = nullptr; });
}
