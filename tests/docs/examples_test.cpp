// The example programs run headless through the real assembler and event tables, and each
// shows what its comments promise.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "example_run.h"
#include "example_scripts.h"
#include "loader/program_text.h"
#include "machine/font.h"

static std::string ExampleText(const std::string& name) {
  return ReadFile(std::string(ZUNO_SOURCE_DIR) + "/examples/" + name + ".s");
}

// An unknown name fails the test but still returns a valid reference, the first script, so callers
// need no null check.
static const ExampleScript& Script(const std::string& name) {
  for (const ExampleScript& script : ExampleScripts())
    if (script.name == name) return script;
  ADD_FAILURE() << "no script for " << name;
  return ExampleScripts().front();
}

// Extra steps follow the script's own in one fresh run, so a test can see what one more event
// changes.
static ExampleRun RunScript(const std::string& name, std::vector<ExampleStep> extraSteps = {}) {
  std::vector<ExampleStep> steps = Script(name).steps;
  steps.insert(steps.end(), extraSteps.begin(), extraSteps.end());
  return RunExample(ExampleText(name), steps);
}

static int At(const ExampleRun& run, int x, int y) { return run.shown[y * screenWidth + x]; }

static const uint8_t* Glyph(char c) { return GlyphBytes(uint8_t(c)); }

// Every pixel of `text` set at (x, y): ink in `ink`, glyph background black.
static void ExpectText(const ExampleRun& run, int x, int y, const std::string& text, int ink) {
  // A glyph is 24 pixels, 4 wide and 6 high, stored row by row: pixel 9 is column 1 of row 2.
  // Characters follow each other every 4 columns, so text at x = 40 has its second glyph at 44.
  for (size_t i = 0; i < text.size(); i++)
    for (int p = 0; p < 24; p++)
      ASSERT_EQ(At(run, x + 4 * int(i) + p % 4, y + p / 4), Glyph(text[i])[p] ? ink : 0)
          << "'" << text[i] << "' of \"" << text << "\", glyph pixel " << p;
}

class ExamplesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareHeadlessMachine(); }
  // Runs even when an assertion ends a test early, so a failing toggle result cannot leak into the
  // next test.
  void TearDown() override { exampleToggleResult = 1; }
};

TEST_F(ExamplesTest, EveryExampleFitsLoadsAndShowsAPicture) {
  for (const ExampleScript& script : ExampleScripts()) {
    SCOPED_TRACE(script.name);
    std::string text = ExampleText(script.name);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), ProgramTextLimit);
    ExampleRun run = RunExample(text, script.steps);
    ASSERT_EQ(run.error, nullptr) << run.error;
    EXPECT_GT(run.codeSize, 0u);
    EXPECT_GT(run.blitCount, 0);
    EXPECT_FALSE(run.stopped);
  }
}

TEST_F(ExamplesTest, EveryExampleFileHasAScriptAndAScriptAFile) {
  EXPECT_GE(ExampleScripts().size(), 6u);
  for (const ExampleScript& script : ExampleScripts())
    EXPECT_FALSE(ExampleText(script.name).empty()) << script.name;
}

// A program loaded after another finds the free area as that one left it; each example sets up
// what it needs on EventLoad, so that after a program that filled the free area with junk it
// shows what it shows on a fresh start.
TEST_F(ExamplesTest, EveryExampleShowsTheSamePictureAfterJunkInTheFreeArea) {
  // Fills 0x1200 bytes from 0x32e00, up to 0x34000, with 0xff. It saves rdi around the fill
  // because that register belongs to the caller.
  const std::string junk =
      "push rdi\nmov edi, 0x32e00\nmov al, 0xff\nmov ecx, 0x1200\nrep stosb\npop rdi\nret\n";
  for (const ExampleScript& script : ExampleScripts()) {
    SCOPED_TRACE(script.name);
    ExampleRun fresh = RunExample(ExampleText(script.name), script.steps);
    ASSERT_EQ(RunExample(junk, {}).error, nullptr);
    // A reload keeps the junk, where RunExample would wipe it. The junk run had no steps, so the
    // clock is still 0 and both runs of the example see the same tick times.
    ExampleRun after = ReloadExample(ExampleText(script.name), script.steps);
    EXPECT_EQ(after.blitCount, fresh.blitCount);
    EXPECT_EQ(after.toggleCount, fresh.toggleCount);
    EXPECT_EQ(std::memcmp(after.shown, fresh.shown, ScreenSize), 0) << "the picture differs";
  }
}

TEST_F(ExamplesTest, PaintPaintsGreenExactlyWhereTheButtonWasHeld) {
  std::set<int> painted;
  bool down = false;
  for (const ExampleStep& step : Script("paint").steps) {
    if (step.kind == StepMouseDown) down = true;
    if (step.kind == StepMouseUp) down = false;
    // The move to (10, 52) before the press does not count, but the stroke's first move repeats
    // that point with the button down, so its index 52 * 128 + 10 = 6666 is in the set. The last
    // move comes after the release and must leave no paint.
    if (step.kind == StepMouseMove && down) painted.insert(step.b * screenWidth + step.a);
  }
  ExampleRun run = RunScript("paint");
  for (int i = 0; i < int(ScreenSize); i++)
    ASSERT_EQ(run.shown[i], painted.count(i) ? 0x0F : 0) << "pixel " << i % 128 << "," << i / 128;
}

TEST_F(ExamplesTest, HelloShowsTheGreetingAndCountsTicks) {
  ExampleRun run = RunScript("hello");
  ExpectText(run, 40, 24, "HELLO, WORLD", 0xF0);
  ExpectText(run, 40, 36, "TICKS", 0x0F);
  // The script's first tick and the 41 after it make 42.
  ExpectText(run, 64, 36, "42", 0xFF);
  ExpectText(RunScript("hello", {{StepTick, 33}}), 64, 36, "43", 0xFF);
}

TEST_F(ExamplesTest, BounceDrawsOneRoundBallWithAFadingTrail) {
  ExampleRun run = RunScript("bounce");
  // left and top start just past the screen, so the first yellow pixel replaces them and they end
  // as the corner of the ball's bounding box.
  int left = 128, top = 72, yellow = 0, trail = 0;
  for (int y = 0; y < 72; y++)
    for (int x = 0; x < 128; x++) {
      if (At(run, x, y) == 0xFF) {
        yellow++;
        left = std::min(left, x);
        top = std::min(top, y);
      } else if (At(run, x, y) != 0) {
        trail++;
      }
    }
  ASSERT_EQ(yellow, 12);
  // Rows of the ball: .XX. XXXX XXXX .XX.
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      // Corners are skipped here because the trail may show in them. They cannot be yellow: the
      // other 12 cells are, and 12 is the whole count.
      bool corner = (y == 0 || y == 3) && (x == 0 || x == 3);
      if (!corner) {
        EXPECT_EQ(At(run, left + x, top + y), 0xFF) << x << "," << y;
      }
    }
  EXPECT_GT(trail, 0);
}

TEST_F(ExamplesTest, KeysMovesTheDotByArrowsAndShift) {
  // From (64, 36): 30 ticks right, 12 right and down, 4 down with Shift (3 each).
  ExampleRun run = RunScript("keys");
  EXPECT_EQ(At(run, 106, 60), 0xFF);
  EXPECT_EQ(At(run, 64, 36), 0x03);
  EXPECT_EQ(At(run, 94, 36), 0x03);
  // The dot turns down with Shift at row 48 and stops at 51, 54, 57 and 60, so row 57 has trail
  // and row 59 has none.
  EXPECT_EQ(At(run, 106, 57), 0x03);
  EXPECT_EQ(At(run, 106, 59), 0);  // Shift skips pixels
  // Key 32 wipes the trail and leaves just the dot at (106, 60).
  ExampleRun wiped = RunScript("keys", {{StepKeyDown, 32}});
  for (int i = 0; i < int(ScreenSize); i++)
    ASSERT_EQ(wiped.shown[i], i == 60 * 128 + 106 ? 0xFF : 0) << i;
}

TEST_F(ExamplesTest, ZoomDrawsItsRingsAndTheRightButtonClears) {
  ExampleRun run = RunScript("zoom");  // centre (44, 30), zoom 8 + 5 notches
  for (int y = 0; y < 72; y++)
    for (int x = 0; x < 128; x++) {
      int d = (x - 44) * (x - 44) + (y - 30) * (y - 30);
      // The low byte of the scaled squared distance makes the rings. At (0, 0) d is 1936 + 900 =
      // 2836, times 13 is 36868, shifted right by 5 is 1152, and its low byte is 128.
      ASSERT_EQ(At(run, x, y), (d * 13 >> 5) & 0xFF) << x << "," << y;
    }
  ExampleRun out = RunScript("zoom", {{StepWheel, -120}, {StepWheel, -120}});
  // Two notches back take the zoom from 13 to 11, which makes this corner 974 & 0xFF = 206.
  EXPECT_EQ(At(out, 0, 0), ((44 * 44 + 30 * 30) * 11 >> 5) & 0xFF);
  ExampleRun cleared = RunScript("zoom", {{StepMouseDown, 2}});
  for (int i = 0; i < int(ScreenSize); i++) ASSERT_EQ(cleared.shown[i], 0) << i;
}

TEST_F(ExamplesTest, ColoursShowsAll256PixelValues) {
  ExampleRun run = RunScript("colours");
  // The clock after the first tick and ten more is 5000330, so t is 156260 and its low byte, the
  // value at (0, 0), is 100.
  uint32_t t = (uint32_t(firstTickDelta) + 10 * 33) >> 5;
  std::set<int> values;
  for (int y = 0; y < 72; y++)
    for (int x = 0; x < 128; x++) {
      ASSERT_EQ(At(run, x, y), int(((x ^ 2 * y) + t) & 0xFF)) << x << "," << y;
      values.insert(At(run, x, y));
    }
  // Row 0 gives x ^ 2 * y the values 0 to 127 and row 64 gives 128 to 255. Adding t only rotates
  // them, so none is lost.
  EXPECT_EQ(values.size(), 256u);
}

TEST_F(ExamplesTest, FullscreenTogglesOncePerPressAndShowsTheResult) {
  ExampleRun run = RunScript("fullscreen");
  EXPECT_EQ(run.toggleCount, 1);  // the repeated key-down does not toggle again
  ExpectText(run, 8, 8, "F: FULLSCREEN", 0x0F);
  ExpectText(run, 8, 40, "TOGGLED OK", 0x0F);
  EXPECT_EQ(At(run, 0, 0), 0xFF);
  EXPECT_EQ(At(run, 127, 71), 0xFF);
  // The script ends with the key released, so this key-down is a new press and not a repeat.
  EXPECT_EQ(RunScript("fullscreen", {{StepKeyDown, 70}}).toggleCount, 2);
  // Set before the run, since the hook returns it while the key event is being handled.
  exampleToggleResult = 0;
  ExpectText(RunScript("fullscreen"), 8, 40, "FAILED", 0xF0);
}
