// The real zuno.exe in a real window under Wine, with real input (XTest) and its picture read
// back: run by the Windows build's tests (tests/windows) inside run_under_wine.sh, with openbox
// managing the window as a desktop would.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "window_fixture.h"
#include "window_harness.h"

class WineWindowTest : public ZunoWindowTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(UseWindowsHost()) << "needs DISPLAY, ZUNO_EXE and ZUNO_WINE_ROAMING";
    ASSERT_TRUE(StartWindowManager());
  }
  WineWindowTest() { startTimeoutMs = 30000; }
};

TEST_F(WineWindowTest, StartsAt640x360AndTheExamplePaintsUnderTheDraggedPointer) {
  ASSERT_TRUE(StartZunoWithExample(&run, 30000)) << ReadFile(run.errorPath);
  ClientArea area = GetClientArea(run.window);
  EXPECT_EQ(area.width, 640);
  EXPECT_EQ(area.height, 360);
  std::vector<uint8_t> screen(128 * 72, 0);
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), 3000), "") << "black before the first blit";
  MovePointer(run.window, 52, 52);
  PressButton(1, true);
  ASSERT_TRUE(WaitForByte(10, 10, 0x0F)) << "nothing painted under the pressed pointer";
  // Wine, like Windows, merges the moves that queue up: each step waits for its pixel.
  screen[10 * 128 + 10] = 0x0F;
  for (int x = 57; x <= 152; x += 5) {
    MovePointer(run.window, x, 52);
    screen[10 * 128 + x / 5] = 0x0F;
    ASSERT_TRUE(WaitForByte(x / 5, 10, 0x0F)) << "column " << x / 5;
  }
  for (int y = 57; y <= 102; y += 5) {
    MovePointer(run.window, 152, y);
    screen[(y / 5) * 128 + 30] = 0x0F;
    ASSERT_TRUE(WaitForByte(30, y / 5, 0x0F)) << "row " << y / 5;
  }
  PressButton(1, false);
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), 3000), "");
  for (int x = 152; x >= 100; x--) MovePointer(run.window, x, 200);  // released: no more paint
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), 300), "");
}

// Wine reads the DPI (LogPixels) when a program starts and gives one that is DPI aware real
// pixels, as Windows gives ZUNO on a monitor at 125, 150 and 200 %.
static bool SetWineDpi(int dpi) {
  std::string command = "wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " +
                        std::to_string(dpi) + " /f >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST_F(WineWindowTest, TheFirstSizeIsTheWholeScaleNearest640x360AtTheMonitorsDpi) {
  struct RestoreDpi {
    ~RestoreDpi() { SetWineDpi(96); }
  } restore;
  struct DpiCase {
    int dpi, width, height;
  };
  // At 200 % 1280 x 720 with its frame does not fit the 1280 x 800 screen: one scale less.
  for (const DpiCase& c : {DpiCase{120, 768, 432}, DpiCase{144, 1024, 576}, DpiCase{192, 1152, 648}}) {
    ASSERT_TRUE(SetWineDpi(c.dpi));
    Start("fill_green.s");
    ClientArea area = GetClientArea(run.window);
    EXPECT_EQ(area.width, c.width) << c.dpi << " DPI";
    EXPECT_EQ(area.height, c.height) << c.dpi << " DPI";
    StopZuno(&run);
  }
}

// Wine draws into the resized window from another X connection than the one that resized it,
// so the frame right after a resize may still have the old size on screen: the guest shows its
// picture on every tick here (the Linux window test checks that a resize shows the last blit).
TEST_F(WineWindowTest, EveryByteValueInWholeBlocksWithGreyMarginsAtEachSize) {
  Start("every_byte_each_tick.s");
  ExpectEveryByteAtEachSize(
      run, {{40, 60, 1000, 600}, {40, 60, 300, 200}, {40, 60, 643, 363}, {0, 0, 1280, 720}}, 5000);
}

TEST_F(WineWindowTest, KeysReachTheGuestAsVirtualKeyCodesWithTheirKeyBitsAndAltF4DoesNotClose) {
  Start("echo_events.s");
  FocusWindow(run.window);
  const std::vector<KeyCase> keys = {{XK_a, 65},      {XK_z, 90},        {XK_5, 53},     {XK_Return, 13},
                          {XK_Escape, 27}, {XK_space, 32},    {XK_Left, 37},  {XK_Down, 40},
                          {XK_F1, 112},    {XK_Shift_L, 16},  {XK_Control_L, 17}, {XK_Alt_L, 18},
                          {XK_F10, 121},   {XK_semicolon, 186}};
  int count = ByteAt(2, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectKeysReachTheGuest(run, keys, &count));
  EXPECT_EQ(ByteAt(4, 0), 0) << "blit's result";
  // Alt+F4 reaches the guest as two key-downs and leaves the window open.
  PressKey(XK_Alt_L, true);
  PressKey(XK_F4, true);
  ASSERT_TRUE(WaitForByte(2, 0, (count + 2) & 0xFF));
  EXPECT_EQ(ByteAt(0, 0), 6);
  EXPECT_EQ(ByteAt(1, 0), 115);
  PressKey(XK_F4, false);
  PressKey(XK_Alt_L, false);
  ASSERT_TRUE(WaitForByte(2, 0, (count + 4) & 0xFF));
  EXPECT_EQ(WaitForExit(&run, 500), -1) << "Alt+F4 closed the window";
}

TEST_F(WineWindowTest, AltEnterFillsTheScreenAndComesBackToTheSamePlace) {
  Start("echo_events.s");
  MoveResizeWindow(run.window, 100, 80, 700, 400);
  ASSERT_TRUE(WaitForClientSize(run.window, 700, 400, 5000));
  ClientArea framed = GetClientArea(run.window);
  FocusWindow(run.window);
  const ClientArea monitor = {0, 0, xSession.width, xSession.height};
  for (int round = 0; round < 2; round++) {
    int count = ByteAt(2, 0);
    PressAltEnter();
    ASSERT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), monitor); }, 5000))
        << "not fullscreen in round " << round;
    // Wine can lose the frames presented just after the switch; guest code shows Screen again at
    // every mouse move, which leaves the key bytes of row 0 as they are.
    bool shown = WaitForByte(2, 0, (count + 4) & 0xFF, 10000);
    for (int nudge = 0; nudge < 3 && !shown; ++nudge) {
      MovePointer(run.window, 200 + 20 * nudge, 200);
      shown = WaitForByte(2, 0, (count + 4) & 0xFF);
    }
    ASSERT_TRUE(shown) << "Alt, Enter and their releases: " << ByteAt(2, 0) - count << " key events, code "
                       << ByteAt(0, 0);
    Picture picture = ReadPicture(run.window);
    EXPECT_EQ(PixelAt(picture, 0, 0), 0x111111u) << "scale 10 leaves grey bands";
    EXPECT_EQ(ScreenByteAt(picture, 0, 0), 7);
    EXPECT_EQ(ScreenByteAt(picture, 1, 0), 18);
    PressAltEnter();
    EXPECT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), framed); }, 5000))
        << "not back in round " << round;
    ASSERT_TRUE(WaitForByte(2, 0, (count + 8) & 0xFF, 10000)) << ByteAt(2, 0) - count << " key events";
  }
}

TEST_F(WineWindowTest, GuestCodeTogglesFullscreenThroughItsAddressAndGetsOne) {
  Start("echo_events.s");
  ClientArea framed = GetClientArea(run.window);
  FocusWindow(run.window);
  TapKey(XK_f);  // echo_events.s calls [0x30038] on F
  // 10 s, as for Alt+Enter: 5 s ran out beside a dozen other Wine programs at load 40.
  ASSERT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), {0, 0, xSession.width, xSession.height}); }, 10000));
  // Wine can lose the frames presented just after the switch (Alt+Enter shows it too); guest code
  // keeps the result in Screen and shows Screen again at every key, so a key asks for a frame.
  bool shown = WaitForByte(3, 0, 1);
  for (int nudge = 0; nudge < 3 && !shown; ++nudge) {
    TapKey(XK_a);
    shown = WaitForByte(3, 0, 1);
  }
  EXPECT_TRUE(shown) << "ToggleFullscreen's result";
  TapKey(XK_f);
  EXPECT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), framed); }, 10000));
}

TEST_F(WineWindowTest, AnEditFromTheLinuxSideShowsTheNewPictureWithinASecond) {
  Start("fill_green.s");
  ExpectAnEditShowsWithinASecond(run, 5000);
}

TEST_F(WineWindowTest, AFaultAndAHangAreReportedAndTheWindowKeepsWorking) {
  Start("fill_green.s");
  std::vector<uint8_t> green(128 * 72, 0x0F), red(128 * 72, 0xF0);
  ASSERT_EQ(WaitForPicture(run.window, green.data(), 5000), "");
  WriteProgram(run, "cmp ecx, 1\njne Done\nmov rax, [0x10]\nDone:\nret\n");
  ASSERT_TRUE(WaitForLog(run, "fault = EXCEPTION_ACCESS_VIOLATION at 0x", 5000)) << ReadLog(run);
  WriteProgram(run, Guest("fill_red.s"));
  EXPECT_EQ(WaitForPicture(run.window, red.data(), 3000), "") << "after the fault";
  WriteProgram(run, "cmp ecx, 1\njne Done\nSpin: jmp Spin\nDone:\nret\n");
  ASSERT_TRUE(WaitForLog(run, "fault = Timeout at 0x", 8000)) << ReadLog(run);
  WriteProgram(run, Guest("fill_green.s"));
  EXPECT_EQ(WaitForPicture(run.window, green.data(), 3000), "") << "after the hang";
  FocusWindow(run.window);
  PressAltEnter();  // and the window still answers
  EXPECT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), {0, 0, xSession.width, xSession.height}); }, 5000));
}

// Each tick's real time, as guest code reads it (rdtsc), over several seconds.
TEST_F(WineWindowTest, TicksNeverComeEarlyAndKeepThirtyMilliseconds) {
  Start("tick_times.s");
  ExpectTicksNeverEarly(run, 5);
}

TEST_F(WineWindowTest, AFailedSaveOrAFaultShowsANoticeBandOverThePictureUntilTheNextLoad) {
  Start("every_byte_once.s");
  ExpectNoticesOverThePicture(run, 5000);
}

TEST_F(WineWindowTest, NoOverlayShowsNoNoticeBand) {
  ASSERT_TRUE(StartZunoWithArguments(Guest("every_byte_once.s"), {"--no-overlay"}, &run, startTimeoutMs))
      << ReadFile(run.errorPath);
  ExpectNoNoticeWithNoOverlay(run, 5000);
}

TEST_F(WineWindowTest, ClosingTheWindowEndsZunoWithExitCodeZero) {
  Start("echo_events.s");
  RequestClose(run.window);
  EXPECT_EQ(WaitForExit(&run, 10000), 0) << ReadFile(run.errorPath);
}

TEST_F(WineWindowTest, LosingTheFocusReleasesHeldKeys) {
  Start("echo_events.s");
  ASSERT_NO_FATAL_FAILURE(ExpectFocusLossReleasesA(run));
  EXPECT_EQ(ByteAt(65 / 8, 1) & (1 << (65 % 8)), 0) << "the bit of A stays set";
  PressKey(XK_a, false);
}

TEST_F(WineWindowTest, MouseReachesTheGuestOnlyOverThePicture) {
  Start("echo_events.s");
  MoveResizeWindow(run.window, 40, 60, 700, 400);  // scale 5, the picture at (30, 20)
  ASSERT_TRUE(WaitForClientSize(run.window, 700, 400, 5000));
  FocusWindow(run.window);
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectMouseMovesButtonsAndWheel(run, &n));
  // The wheel over the margins delivers nothing.
  MovePointer(run.window, 10, 10);
  ClickButton(4);
  MoveToScreenPixel(run, 7, 8);
  ASSERT_TRUE(WaitUntil([&] { return ByteAt(2, 2) == 7 && ByteAt(3, 2) == 8; }, 3000));
  EXPECT_EQ(ByteAt(4, 2), (n + 3) & 0xFF) << "only the move came after the wheel over the margin";
}

// Standard output on a pipe nobody reads (`zuno.exe | more` left unread, a stopped reader): the
// log waits, the window does not. animate.s shows a new byte on every tick; its long comment
// makes the first load's log more than the pipe holds.
TEST_F(WineWindowTest, APipeNobodyReadsStopsNeitherTicksNorTheClose) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);
  std::string program = Guest("animate.s");
  for (int i = 0; i < 60; i++) program += "; " + std::string(96, 'x') + "\n";
  ASSERT_TRUE(StartZunoIntoPipe(program, fds[1], &run, 30000)) << ReadFile(run.errorPath);
  for (int i = 0; i < 3; i++) {
    int before = ByteAt(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return ByteAt(0, 0) != before; }, 2000)) << "no ticks while the log waits";
  }
  RequestClose(run.window);
  EXPECT_EQ(WaitForExit(&run, 5000), 0) << "zuno.exe did not end after the close request";
  close(fds[0]);
}
