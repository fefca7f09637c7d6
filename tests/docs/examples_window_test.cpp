// The examples in the real window: the zuno binary under Xvfb and openbox, driven with XTest as
// a user would. The zoom and fullscreen pages are deterministic, so their pictures must equal
// what the headless run of the same input draws; the others are checked for what they promise.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "example_run.h"
#include "example_scripts.h"
#include "window_harness.h"

static std::string ExampleText(const std::string& name) {
  return ReadFile(std::string(ZUNO_SOURCE_DIR) + "/examples/" + name + ".s");
}

static std::vector<ExampleStep> ScriptSteps(const std::string& name) {
  for (const ExampleScript& script : ExampleScripts())
    if (script.name == name) return script.steps;
  return {};
}

// Window client coordinates of the centre of Screen pixel (x, y) at the start-up scale 5.
constexpr int startScale = 5;
static int Client(int pixel) { return pixel * startScale + startScale / 2; }

class ExamplesWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    PrepareHeadlessMachine();
    ASSERT_TRUE(StartXServer(1280, 800)) << "Xvfb did not start";
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
  }
  static void TearDownTestSuite() { StopXServer(); }
  void TearDown() override { StopZuno(&run); }

  void Start(const std::string& example) {
    ASSERT_TRUE(StartZuno(ExampleText(example), &run)) << ReadFile(run.errorPath);
    ASSERT_EQ(GetClientArea(run.window).width, 128 * startScale);
    FocusWindow(run.window);
  }
  std::vector<int> ShownBytes() {
    Picture picture = ReadPicture(run.window);
    std::vector<int> bytes;
    for (int y = 0; y < 72; y++)
      for (int x = 0; x < 128; x++) bytes.push_back(ScreenByteAt(picture, x, y));
    return bytes;
  }
  bool WaitForByte(int x, int y, int want) {
    return WaitUntil([&] { return ScreenByteAt(ReadPicture(run.window), x, y) == want; }, 3000);
  }

  ZunoRun run;
};

// Each click and notch waits for its picture before the next: openbox holds the pointer for a
// moment after a click, and a notch sent meanwhile goes to openbox instead of the window.
TEST_F(ExamplesWindowTest, ZoomShowsWhatTheHeadlessRunDraws) {
  std::vector<ExampleStep> steps = ScriptSteps("zoom");  // tick, move, click, 5 notches
  auto shownAfter = [&](size_t count) {
    return RunExample(ExampleText("zoom"), {steps.begin(), steps.begin() + count});
  };
  Start("zoom");
  MovePointer(run.window, Client(44), Client(30));
  ClickButton(1);  // the centre moves to the pointer
  EXPECT_EQ(WaitForPicture(run.window, shownAfter(4).shown, 3000), "");
  for (size_t count = 5; count <= steps.size(); count++) {
    ClickButton(4);
    EXPECT_EQ(WaitForPicture(run.window, shownAfter(count).shown, 3000), "") << "notch " << count - 4;
  }
  ClickButton(3);  // right button: cleared
  uint8_t black[ScreenSize] = {};
  EXPECT_EQ(WaitForPicture(run.window, black, 3000), "");
  EXPECT_EQ(ReadLog(run).find("fault ="), std::string::npos) << ReadLog(run);
}

TEST_F(ExamplesWindowTest, FullscreenSwitchesOnFAndBackAgain) {
  Start("fullscreen");
  TapKey(XK_f);
  ASSERT_TRUE(WaitForClientSize(run.window, 1280, 800, 3000)) << ReadFile(run.errorPath);
  ExampleRun expected = RunExample(ExampleText("fullscreen"), ScriptSteps("fullscreen"));
  EXPECT_EQ(WaitForPicture(run.window, expected.shown, 3000), "");
  TapKey(XK_f);
  EXPECT_TRUE(WaitForClientSize(run.window, 640, 360, 3000));
}

TEST_F(ExamplesWindowTest, KeysSteersTheDotAndShiftSpeedsItUp) {
  Start("keys");
  ASSERT_TRUE(WaitForByte(64, 36, 0xFF));
  PressKey(XK_Right, true);
  ASSERT_TRUE(WaitForByte(64, 36, 0x03));  // the dot left its start: a dim trail
  PressKey(XK_Right, false);
  // The column the dot is in: a tick or two may still move it right after the release has been
  // sent, but never once Shift and Down are handled, which come after the release.
  auto dotColumn = [](const std::vector<int>& bytes) {
    for (int at = 0; at < 128 * 72; at++)
      if (bytes[at] == 0xFF) return at % 128;
    return -1;
  };
  // With Shift the dot jumps 3 pixels a tick, leaving gaps in its trail.
  PressKey(XK_Shift_L, true);
  PressKey(XK_Down, true);
  std::vector<int> bytes;
  int column = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        bytes = ShownBytes();
        column = dotColumn(bytes);
        return column >= 0 && bytes[60 * 128 + column] != 0;
      },
      3000));
  PressKey(XK_Down, false);
  PressKey(XK_Shift_L, false);
  EXPECT_GT(column, 64);
  EXPECT_EQ(bytes[36 * 128 + column], 0x03) << "the dot went straight down from where it stopped";
  int gaps = 0;
  for (int y = 37; y < 60; y++) gaps += bytes[y * 128 + column] == 0;
  EXPECT_GE(gaps, 10);
}

// A save keeps the ball where it was: bounce.s sets its state up only on its first load. The
// ball is found by its colour; a ball put back at its start would appear near (11, 20).
// How far it may have gone is measured by the program's own clock (tickCount), not the test's:
// on a loaded machine the window's picture may be some ticks behind the moment it is read.
TEST_F(ExamplesWindowTest, BounceKeepsItsBallAcrossASaveThatChangesItsColour) {
  auto find = [&](int colour, int* x, int* y) {
    std::vector<int> bytes = ShownBytes();
    for (int at = 0; at < 128 * 72; at++)
      if (bytes[at] == colour) return *x = at % 128, *y = at / 128, true;
    return false;
  };
  struct Ball {
    int32_t x, y, vx, vy;  // thousandths of a pixel, pixels per second
  };
  auto tickCount = [&] {
    uint32_t value = 0;
    EXPECT_TRUE(ReadZunoMemory(run, 0x30000, &value, sizeof value));
    return value;
  };
  Start("bounce");
  Ball ball{};
  // Far from the start, so that a ball put back there cannot pass for one that stayed.
  uint32_t before = 0;
  ASSERT_TRUE(WaitUntil([&] {
    before = tickCount();  // read first: the ball read after is at this tick or a later one
    return ReadZunoMemory(run, 0x33000, &ball, sizeof ball) &&
           std::abs(ball.x / 1000 - 10) + std::abs(ball.y / 1000 - 20) > 40;
  }, 5000));
  std::string red = ExampleText("bounce");
  for (auto [from, to] : {std::pair<std::string, std::string>{"], 0xffffffff", "], 0xf0f0f0f0"},
                          {"], 0xffff", "], 0xf0f0"}})
    for (size_t at; (at = red.find(from)) != std::string::npos;) red.replace(at, from.size(), to);
  ASSERT_NE(red, ExampleText("bounce"));
  WriteProgram(run, red);
  int redX = 0, redY = 0;
  ASSERT_TRUE(WaitUntil([&] { return find(0xF0, &redX, &redY); }, 5000)) << ReadLog(run);
  // The picture was drawn at this tick or an earlier one. Each tick moves the ball by its speed
  // times the tick's milliseconds, at most 100 (a bounce only shortens the way); its first red
  // pixel is the second of its top row. One tick more for a ball read while that tick moved it
  // (x already moved, y not yet), and a pixel for the rounding to whole pixels.
  uint32_t elapsed = tickCount() - before;
  int reachX = 1 + int(int64_t(std::abs(ball.vx)) * (elapsed + 100) / 1000);
  int reachY = 1 + int(int64_t(std::abs(ball.vy)) * (elapsed + 100) / 1000);
  std::string where = "before the save at " + std::to_string(ball.x / 1000 + 1) + "," + std::to_string(ball.y / 1000) +
                      ", red at " + std::to_string(redX) + "," + std::to_string(redY) + " " +
                      std::to_string(elapsed) + " ms later";
  EXPECT_LE(std::abs(redX - (ball.x / 1000 + 1)), reachX) << where;
  EXPECT_LE(std::abs(redY - ball.y / 1000), reachY) << where;
  EXPECT_EQ(ReadLog(run).find("fault ="), std::string::npos) << ReadLog(run);
}

TEST_F(ExamplesWindowTest, EveryExampleRunsAndDrawsWithoutFaults) {
  for (const ExampleScript& script : ExampleScripts()) {
    SCOPED_TRACE(script.name);
    Start(script.name);
    // What a user does first: point at the picture, drag a little, turn the wheel.
    MovePointer(run.window, Client(20), Client(20));
    PressButton(1, true);
    for (int x = 20; x < 40; x++) MovePointer(run.window, Client(x), Client(20));
    PressButton(1, false);
    ClickButton(4);
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (int byte : ShownBytes())
            if (byte != 0) return true;
          return false;
        },
        3000))
        << "nothing drawn";
    for (int byte : ShownBytes()) ASSERT_GE(byte, 0) << "a colour no pixel byte makes";
    EXPECT_EQ(ReadLog(run).find("fault ="), std::string::npos) << ReadLog(run);
    StopZuno(&run);
  }
}
