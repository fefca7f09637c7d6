// The real zuno under Xvfb and openbox, driven with XTest and read back with XGetImage.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "display/icon_pixels.h"
#include "window_fixture.h"
#include "window_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using WindowTest = ZunoWindowTest;

// The Screen that shows `visited` pixels in green (the example's paint) and black elsewhere.
static std::vector<uint8_t> GreenAt(const std::vector<std::pair<int, int>>& visited) {
  std::vector<uint8_t> screen(128 * 72, 0);
  for (auto [x, y] : visited) screen[y * 128 + x] = 0x0F;
  return screen;
}

TEST_F(WindowTest, ExamplePaintsGreenExactlyUnderTheDraggedPointer) {
  ASSERT_TRUE(StartZunoWithExample(&run)) << ReadFile(run.errorPath);
  ASSERT_EQ(GetClientArea(run.window).width, 640);  // scale 5, no margins
  std::vector<std::pair<int, int>> visited;
  MovePointer(run.window, 52, 52);
  PressButton(1, true);
  // The example paints on the event after the press: wait for a tick to paint the first pixel.
  ASSERT_TRUE(WaitUntil([&] { return ScreenByteAt(ReadPicture(run.window), 10, 10) == 0x0F; }, 3000));
  // Right along row 10, then down column 30, one window pixel at a time.
  for (int x = 52; x <= 152; x++) MovePointer(run.window, x, 52);
  for (int y = 52; y <= 102; y++) MovePointer(run.window, 152, y);
  PressButton(1, false);
  for (int x = 52; x <= 152; x++) visited.push_back({x / 5, 10});
  for (int y = 52; y <= 102; y++) visited.push_back({30, y / 5});
  std::vector<uint8_t> screen = GreenAt(visited);
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), 3000), "");
  // Released: moving on paints nothing more.
  for (int x = 152; x >= 100; x--) MovePointer(run.window, x, 200);
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), 300), "");
}

TEST_F(WindowTest, EveryByteValueShowsItsColourInWholeBlocksAndResizesShowTheLastBlit) {
  Start("every_byte.s");
  // The guest has overwritten Screen since its blit: each new size must show the blitted picture.
  ExpectEveryByteAtEachSize(run, {{40, 60, 1000, 600}, {40, 60, 300, 200}, {40, 60, 643, 363}}, 3000);
}

TEST_F(WindowTest, KeysReachTheGuestAsVirtualKeyCodes) {
  Start("echo_events.s");
  FocusWindow(run.window);
  const std::vector<KeyCase> keys = {
      {XK_a, 65},        {XK_z, 90},          {XK_5, 53},          {XK_Return, 13},
      {XK_Escape, 27},   {XK_space, 32},      {XK_BackSpace, 8},   {XK_Tab, 9},
      {XK_Left, 37},     {XK_Up, 38},         {XK_Right, 39},      {XK_Down, 40},
      {XK_Home, 36},     {XK_Delete, 46},     {XK_F1, 112},        {XK_F10, 121},
      {XK_F12, 123},     {XK_Shift_L, 16},    {XK_Shift_R, 16},    {XK_Control_R, 17},
      {XK_Alt_L, 18},    {XK_semicolon, 186}, {XK_bracketleft, 219}, {XK_KP_Enter, 13},
      {XK_KP_Multiply, 106},
  };
  int count = ByteAt(2, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectKeysReachTheGuest(run, keys, &count));
  EXPECT_EQ(ByteAt(4, 0), 0) << "blit's result";
}

TEST_F(WindowTest, LosingTheFocusReleasesHeldKeys) {
  Start("echo_events.s");
  ASSERT_NO_FATAL_FAILURE(ExpectFocusLossReleasesA(run));
  EXPECT_EQ(ByteAt(65 / 8, 1), 0) << "the bit of A stays set";
  PressKey(XK_a, false);
}

TEST_F(WindowTest, MouseReachesTheGuestOnlyOverTheView) {
  Start("echo_events.s");
  MoveResizeWindow(run.window, 40, 60, 700, 400);  // scale 5, view at (30, 20)
  ASSERT_TRUE(WaitForClientSize(run.window, 700, 400, 3000));
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectMouseMovesButtonsAndWheel(run, &n));
  auto count = [&] { return ByteAt(4, 2); };
  // Pressed over the view, released over the margin: the release delivers nothing.
  PressButton(1, true);
  ASSERT_TRUE(WaitUntil([&] { return count() == ((n + 3) & 0xFF); }, 3000));
  MovePointer(run.window, 5, 5);
  PressButton(1, false);
  MoveToScreenPixel(run, 7, 8);
  ASSERT_TRUE(WaitUntil([&] { return ByteAt(2, 2) == 7 && ByteAt(3, 2) == 8; }, 3000));
  EXPECT_EQ(count(), (n + 4) & 0xFF) << "only the move came after the press";
  EXPECT_EQ(ByteAt(0, 2), 2);
}

TEST_F(WindowTest, AltEnterFillsTheScreenAndComesBackToTheSamePlace) {
  Start("echo_events.s");
  MoveResizeWindow(run.window, 100, 80, 700, 400);
  ASSERT_TRUE(WaitForClientSize(run.window, 700, 400, 3000));
  ClientArea framed = GetClientArea(run.window);
  FocusWindow(run.window);
  for (int round = 0; round < 2; round++) {
    PressAltEnter();
    ASSERT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), {0, 0, 1280, 800}); }, 3000))
        << "not fullscreen in round " << round;
    // Scale 10: a 1280 x 720 view at (0, 40) between grey bands.
    ASSERT_TRUE(WaitForByte(2, 0, 8 * round + 4))
        << "Alt, Enter and their releases; count " << ByteAt(2, 0) << ", last " << ByteAt(0, 0)
        << " " << ByteAt(1, 0);
    Picture picture = ReadPicture(run.window);
    EXPECT_EQ(PixelAt(picture, 0, 39), 0x111111u);
    EXPECT_EQ(PixelAt(picture, 1279, 760), 0x111111u);
    EXPECT_EQ(ScreenByteAt(picture, 0, 0), 7);
    EXPECT_EQ(ScreenByteAt(picture, 1, 0), 18);
    PressAltEnter();
    EXPECT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), framed); }, 3000))
        << "not back in round " << round;
    ASSERT_TRUE(WaitForByte(2, 0, 8 * round + 8));
  }
}

TEST_F(WindowTest, GuestCodeTogglesFullscreenThroughItsAddress) {
  Start("echo_events.s");
  ClientArea framed = GetClientArea(run.window);
  FocusWindow(run.window);
  TapKey(XK_f);  // echo_events.s calls [0x30038] on F
  ASSERT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), {0, 0, 1280, 800}); }, 3000));
  EXPECT_TRUE(WaitForByte(3, 0, 1)) << "ToggleFullscreen's result";
  TapKey(XK_f);
  EXPECT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), framed); }, 3000));
}

// Each tick's real time, as guest code reads it (rdtsc), over several seconds.
TEST_F(WindowTest, TicksNeverComeEarlyAndKeepThirtyMilliseconds) {
  Start("tick_times.s");
  ExpectTicksNeverEarly(run, 5);
}

TEST_F(WindowTest, ClosingTheWindowEndsZunoWithExitCodeZero) {
  Start("echo_events.s");
  RequestClose(run.window);
  EXPECT_EQ(WaitForExit(&run, 5000), 0);
}

TEST_F(WindowTest, EditingTheProgramShowsTheNewPictureWithinASecond) {
  Start("fill_green.s");
  ExpectAnEditShowsWithinASecond(run, 3000);
}

TEST_F(WindowTest, AFailedSaveOrAFaultShowsANoticeBandOverThePictureUntilTheNextLoad) {
  Start("every_byte_once.s");
  ExpectNoticesOverThePicture(run, 3000);
}

// Fullscreen reads the notice at least as fully as the window as it opens: no fewer columns, no
// smaller glyphs; both read back from the window by the band's colours.
TEST_F(WindowTest, TheNoticeBandHoldsNoFewerColumnsInFullscreenThanAt640x360) {
  Start("every_byte_once.s");
  ASSERT_EQ(GetClientArea(run.window).width, 640);
  WriteProgram(run, "times 4 nop\n");
  ShownBand small, large;
  ASSERT_TRUE(WaitUntil([&] { return FindNoticeBand(ReadPicture(run.window), &small) && small.inkPixels > 100; }, 3000))
      << ReadFile(run.errorPath);
  EXPECT_EQ(small.width, 640);
  FocusWindow(run.window);
  PressAltEnter();
  ASSERT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), {0, 0, 1280, 800}); }, 3000));
  // At the bottom of the 1280 x 720 view, between grey bands of 40 pixels.
  ASSERT_TRUE(WaitUntil([&] { return FindNoticeBand(ReadPicture(run.window), &large) && large.y + large.height == 760; }, 3000))
      << "band at " << large.x << "," << large.y << " " << large.width << " x " << large.height;
  EXPECT_GE(large.columns, small.columns) << "texel " << small.texel << " at 640 x 360, " << large.texel
                                          << " in fullscreen";
  EXPECT_GE(small.columns, 79);
  EXPECT_GT(large.texel, small.texel) << "the glyphs grow with the window";
}

// A program that shows nothing gets told why, about a second after its load, in the band and
// once on standard error; its first blit takes the band away.
TEST_F(WindowTest, AProgramThatHasNotCalledBlitIsToldSoUntilItDoes) {
  Start("blit_on_key.s");
  auto started = std::chrono::steady_clock::now();
  ShownBand band;
  ASSERT_TRUE(WaitUntil([&] { return FindNoticeBand(ReadPicture(run.window), &band) && band.inkPixels > 100; }, 3000))
      << ReadFile(run.errorPath);
  // About a second after the load, which came before the window was found; no lower bound, for
  // a busy machine may find the window late.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LE(seconds, 2.5);
  const std::string said = "zuno: the program has not called blit within a second of its load";
  std::string errors = ReadFile(run.errorPath);
  EXPECT_NE(errors.find(said), std::string::npos) << errors;
  FocusWindow(run.window);
  TapKey(XK_a);
  std::vector<uint8_t> green(128 * 72, 0x0F);
  EXPECT_EQ(WaitForPicture(run.window, green.data(), 3000), "") << "the band stayed after the blit";
  errors = ReadFile(run.errorPath);
  EXPECT_EQ(errors.find(said), errors.rfind(said)) << "said more than once:\n" << errors;
}

TEST_F(WindowTest, NoOverlayShowsNoNoticeBand) {
  ASSERT_TRUE(StartZunoWithArguments(Guest("every_byte_once.s"), {"--no-overlay"}, &run))
      << ReadFile(run.errorPath);
  ExpectNoNoticeWithNoOverlay(run, 3000);
}

TEST_F(WindowTest, FullscreenFromAMaximisedWindowComesBackMaximised) {
  Start("echo_events.s");
  MaximiseWindow(run.window);
  // openbox moves and resizes in steps, so a wider window may not be in its place yet. Maximised,
  // it fills the screen below its title bar, without borders.
  auto fillsTheScreen = [&] {
    ClientArea area = GetClientArea(run.window);
    return area.x == 0 && area.width == 1280 && area.y > 0 && area.y + area.height == 800;
  };
  ASSERT_TRUE(WaitUntil([&] { return IsMaximised(run.window) && fillsTheScreen(); }, 3000));
  ClientArea maximised = GetClientArea(run.window);
  FocusWindow(run.window);
  TapKey(XK_f);
  ASSERT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), {0, 0, 1280, 800}); }, 3000));
  TapKey(XK_f);
  // openbox sets the geometry and the maximised state one after the other: wait for both.
  EXPECT_TRUE(WaitUntil(
      [&] { return SamePlace(GetClientArea(run.window), maximised) && IsMaximised(run.window); }, 3000))
      << GetClientArea(run.window).x << ", " << GetClientArea(run.window).y << ", "
      << GetClientArea(run.window).width << " x " << GetClientArea(run.window).height
      << (IsMaximised(run.window) ? ", maximised" : ", not maximised") << "; before: " << maximised.x
      << ", " << maximised.y << ", " << maximised.width << " x " << maximised.height;
}

// The parts of the window a user sees besides the picture: title, dark title bar, icon, minimum.
TEST_F(WindowTest, WindowHasTitleDarkThemeIconAndMinimumSize) {
  Start("echo_events.s");
  EXPECT_EQ(WindowTextProperty(run.window, "_NET_WM_NAME"), "ZUNO");
  EXPECT_EQ(WindowTextProperty(run.window, "_GTK_THEME_VARIANT"), "dark");
  ClientArea area = GetClientArea(run.window);
  EXPECT_EQ(area.width, 640);
  EXPECT_EQ(area.height, 360);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(xSession.display, run.window, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 128);
  EXPECT_EQ(hints.min_height, 72);
  // _NET_WM_ICON: width, height, then the pixels, one CARDINAL (a long) each.
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(xSession.display, run.window, XInternAtom(xSession.display, "_NET_WM_ICON", False),
                     0, 2 + 48 * 48, False, XA_CARDINAL, &type, &format, &count, &after, &data);
  ASSERT_EQ(count, 2u + 48 * 48);
  const long* icon = reinterpret_cast<const long*>(data);
  EXPECT_EQ(icon[0], 48);
  EXPECT_EQ(icon[1], 48);
  int different = 0;
  for (int i = 0; i < 48 * 48; i++) different += uint32_t(icon[2 + i]) != IconImageOfSize(48).argb[i];
  EXPECT_EQ(different, 0) << "the icon is not the 48 px image";
  XFree(data);
}

// An Xauthority file with one cookie for any display: an Xvfb started with it as -auth lets in
// only clients that present that cookie.
static void WriteAuthorityFile(const std::string& path) {
  auto counted = [](const std::string& bytes) {
    return std::string{char(bytes.size() >> 8), char(bytes.size() & 255)} + bytes;
  };
  std::string cookie(16, 0);
  for (char& c : cookie) c = char(std::rand());
  std::string family{char(0xFF), char(0xFF)};  // FamilyWild
  std::ofstream(path, std::ios::binary)
      << family + counted("") + counted("") + counted("MIT-MAGIC-COOKIE-1") + counted(cookie);
}

// Every way of having no usable window ends with the same fatal message, and the line before it
// says why; the real binary, each time in an environment a user could have.
TEST(WindowSetup, AFailedSetupSaysWhy) {
  char folder[] = "/tmp/zuno-setup-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  WriteAuthorityFile(std::string(folder) + "/cookie");
  XServer locked = StartXvfb(640, 400, {"-auth", std::string(folder) + "/cookie"},
                             std::string(folder) + "/xvfb.log");
  ASSERT_GE(locked.displayNumber, 0) << "the Xvfb with a cookie did not start";
  std::string lockedName = ":" + std::to_string(locked.displayNumber);
  // No server at all: a display number above any that Xvfb picks here.
  std::string vacant = ":4094";
  ASSERT_NE(access("/tmp/.X11-unix/X4094", F_OK), 0) << "something serves " << vacant;
  struct Case {
    std::vector<std::string> environment;
    std::string reason;
  };
  const Case cases[] = {
      {{"DISPLAY"}, "zuno: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {{"DISPLAY=" + vacant}, "zuno: no display: no X server answers at DISPLAY=" + vacant + "\n"},
      {{"DISPLAY=" + lockedName, "XAUTHORITY=" + std::string(folder) + "/none"},
       "zuno: the display refused: the X server at DISPLAY=" + lockedName +
           " refused the connection\n"},
      // With a display the fatal message box would wait for its button: none here.
      {{"DISPLAY=" + vacant, "SDL_VIDEODRIVER=nosuch"},
       "zuno: SDL_VIDEODRIVER=nosuch: SDL has no such video driver (it has x11, "},
      {{"DISPLAY=" + vacant, "SDL_VIDEODRIVER=x11"},
       "zuno: SDL_VIDEODRIVER=x11: the SDL video driver did not start (no display: no X server "
       "answers at DISPLAY=" + vacant + ")\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment{"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    SCOPED_TRACE(c.environment.back());
    std::string errors;
    EXPECT_EQ(RunZunoToEnd(environment, &errors, 10000), 1) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_NE(errors.find("Fatal error: Could not setup window.\n"), std::string::npos) << errors;
  }
  StopXvfb(&locked);
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

// With no window manager nobody answers SDL's fullscreen request: the host must still leave a
// whole, correct picture, not one drawn for a size the window never got.
TEST(WindowWithoutManager, AltEnterFillsTheScreenWithAWholePictureAndComesBack) {
  ASSERT_TRUE(StartXServer(1280, 800)) << "Xvfb did not start";
  ZunoRun run;
  ASSERT_TRUE(StartZuno(Guest("every_byte.s"), &run)) << ReadFile(run.errorPath);
  std::vector<uint8_t> screen = EveryByteScreen();
  ASSERT_EQ(WaitForPicture(run.window, screen.data(), 3000), "");
  ClientArea framed = GetClientArea(run.window);
  FocusWindow(run.window);
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    PressAltEnter();
    EXPECT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), {0, 0, 1280, 800}); }, 3000))
        << "not fullscreen";
    EXPECT_EQ(WaitForPicture(run.window, screen.data(), 3000), "") << "fullscreen";
    PressAltEnter();
    EXPECT_TRUE(WaitUntil([&] { return SamePlace(GetClientArea(run.window), framed); }, 3000))
        << "not back";
    EXPECT_EQ(WaitForPicture(run.window, screen.data(), 3000), "") << "back";
  }
  StopZuno(&run);
  StopXServer();
}
