// The window's DPI handling in this process, with a real window in run_under_wine.sh's X server.
// Wine never moves a window between monitors of different scales, so WM_DPICHANGED is sent here
// as the system sends it: the new DPI and a suggested rectangle that keeps the window's size in
// the user's terms. The first size at other DPIs is checked on zuno.exe itself (the Wine window
// tests).
#include <gtest/gtest.h>

#include "display/fullscreen.h"
#include "display/screen_layout.h"
#include "display/window.h"
#include "display/windows/win32_display.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "platform/messages.h"

static RECT WindowRect() {
  RECT rect;
  GetWindowRect(MainWindow, &rect);
  return rect;
}

static SIZE Size(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }

// The window's rectangle scaled about its centre by to / from, as Windows suggests it.
static RECT Suggested(const RECT& window, uint32_t from, uint32_t to) {
  LONG width = MulDiv(window.right - window.left, int(to), int(from));
  LONG height = MulDiv(window.bottom - window.top, int(to), int(from));
  LONG left = (window.left + window.right) / 2 - width / 2, top = (window.top + window.bottom) / 2 - height / 2;
  return RECT{left, top, left + width, top + height};
}

static void ChangeDpi(uint32_t dpi, const RECT& suggested) {
  SendMessageW(MainWindow, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// With the frame Wine draws, whatever DPI the window was told.
static void SetClientSize(int width, int height) {
  RECT outer = {0, 0, width, height};
  AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
  SetWindowPos(MainWindow, nullptr, 50, 50, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

class WindowDpi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitGuestMemory();
    FillHostHooks();
    FillGuestEventThunks();
    InitMessageQueue();
    SetupWindow();
    PumpMessages();
  }
  static void TearDownTestSuite() {
    DestroyWindow(MainWindow);
    PumpMessages();
  }
};

TEST_F(WindowDpi, StartsAt640x360WithTheFrameOf96Dpi) {
  ASSERT_EQ(MonitorDpi(MonitorFromWindow(MainWindow, MONITOR_DEFAULTTOPRIMARY)), 96u) << "Wine at 100 %";
  EXPECT_EQ(windowDpi, 96u);
  RECT client;
  GetClientRect(MainWindow, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 360);
  RECT plain = {0, 0, 640, 360};
  AdjustWindowRectEx(&plain, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(frameExtraWidth, plain.right - plain.left - 640);
  EXPECT_EQ(frameExtraHeight, plain.bottom - plain.top - 360);
}

// A picture without margins stays without: the whole scale nearest the suggestion, where the
// suggestion stands, and the frame and minimum size of the new DPI.
TEST_F(WindowDpi, AMoveToAnotherScaleKeepsAWholeScaleWithoutMargins) {
  SetClientSize(640, 360);
  PumpMessages();
  struct Move {
    uint32_t dpi;
    int clientWidth, clientHeight;
  };
  // 192 DPI asks for 1280 x 720, which with its frame is too wide for the 1280 x 800 screen.
  for (const Move& move : {Move{144, 1024, 576}, Move{96, 640, 360}, Move{192, 1152, 648}, Move{96, 640, 360}}) {
    RECT suggested = Suggested(WindowRect(), windowDpi, move.dpi);
    ChangeDpi(move.dpi, suggested);
    EXPECT_EQ(windowDpi, move.dpi);
    // Wine keeps drawing the frame of its own DPI, so the window's outer size is what tells.
    RECT wanted = FramedRect(RECT{0, 0, move.clientWidth, move.clientHeight}, move.dpi);
    RECT now = WindowRect();
    EXPECT_EQ(Size(now).cx, Size(wanted).cx) << move.dpi;
    EXPECT_EQ(Size(now).cy, Size(wanted).cy) << move.dpi;
    EXPECT_NEAR((now.left + now.right) / 2, (suggested.left + suggested.right) / 2, 1) << move.dpi;
    EXPECT_NEAR((now.top + now.bottom) / 2, (suggested.top + suggested.bottom) / 2, 1) << move.dpi;
    EXPECT_EQ(frameExtraWidth, Size(wanted).cx - move.clientWidth);
    EXPECT_EQ(frameExtraHeight, Size(wanted).cy - move.clientHeight);
    MINMAXINFO limits = {};
    SendMessageW(MainWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 128 + frameExtraWidth);
    EXPECT_EQ(limits.ptMinTrackSize.y, 72 + frameExtraHeight);
    // Back to what this host draws, so that the next move starts from a picture without margins.
    SetClientSize(move.clientWidth, move.clientHeight);
    PumpMessages();
  }
}

TEST_F(WindowDpi, ASizeOfTheUsersOwnTakesTheSuggestionAsItIs) {
  SetClientSize(700, 400);  // margins around a scale-5 picture
  PumpMessages();
  RECT suggested = {100, 80, 1150, 700};
  ChangeDpi(144, suggested);
  RECT now = WindowRect();
  EXPECT_TRUE(EqualRect(&now, &suggested)) << now.left << ", " << now.top << ", " << now.right << ", " << now.bottom;
  ChangeDpi(96, Suggested(WindowRect(), 144, 96));
}

TEST_F(WindowDpi, FullscreenKeepsCoveringItsMonitor) {
  ASSERT_NE(ToggleFullscreen(), 0);
  RECT before = WindowRect();
  RECT suggested = Suggested(before, 96, 192);
  ChangeDpi(192, suggested);
  RECT after = WindowRect();
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(windowDpi, 192u);
  ChangeDpi(96, before);
  ToggleFullscreen();
}
