// zuno-run's pictures against the real window under Xvfb, and zuno --record of a real session.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "picture_reading.h"
#include "window_harness.h"

static std::string ProgramText(const std::string& path) { return ReadFile(path); }

class RecordWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartXServer(1280, 800)) << "Xvfb did not start"; }
  static void TearDownTestSuite() { StopXServer(); }
  void SetUp() override { folder = MakeTempFolder("zuno-record"); }
  void TearDown() override {
    StopZuno(&run);
    RemoveTree(folder);
  }
  ZunoRun run;
  std::string folder;
};

// At the start-up size (640 x 360, scale 5, no margins) the window's client pixels are exactly
// the PNG that zuno-run writes at scale 5.
TEST_F(RecordWindowTest, PngEqualsTheWindowsPictureAtTheSameScale) {
  std::string program = std::string(GUEST_FIXTURES_DIR) + "/every_byte.s";
  std::vector<uint8_t> expected(9216);
  for (int i = 0; i < 9216; i++) expected[i] = uint8_t(i * 37);
  ASSERT_TRUE(StartZuno(ProgramText(program), &run)) << ReadFile(run.errorPath);
  ASSERT_EQ(WaitForPicture(run.window, expected.data(), 5000), "");
  Picture window = ReadPicture(run.window);
  ASSERT_EQ(window.width, 640);
  ASSERT_EQ(window.height, 360);

  std::string pngPath = folder + "/every_byte.png";
  ToolResult result = RunTool({ZUNO_RUN_BINARY, "--ticks", "3", "--scale", "5", "--png", pngPath, program});
  ASSERT_EQ(result.status, 0) << result.err;
  RgbPicture png;
  ASSERT_TRUE(ReadPngPicture(pngPath, &png));
  ASSERT_EQ(png.width, window.width);
  ASSERT_EQ(png.height, window.height);
  for (size_t i = 0; i < png.rgb.size(); i++)
    ASSERT_EQ(png.rgb[i], window.rgb[i]) << "pixel (" << i % 640 << ", " << i / 640 << ")";
}

// Four frames, a reload, four more, then the window is closed: the GIF holds the eight frames
// that blit presented, each shown for a while, and ends cleanly.
TEST_F(RecordWindowTest, RecordingHoldsEveryFrameShownAcrossAReload) {
  std::string gifPath = folder + "/session.gif";
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartZunoWithArguments(ProgramText(std::string(RECORD_PROGRAMS_DIR) + "/four_frames.s"),
                                     {"--record", gifPath}, &run))
      << ReadFile(run.errorPath);
  std::vector<std::vector<uint8_t>> shown;
  std::vector<uint8_t> screen(9216, 0);
  for (int pixel = 0; pixel < 4; pixel++) screen[pixel] = 0x0F, shown.push_back(screen);
  ASSERT_EQ(WaitForPictureWithStatus(run.window, screen.data(), 3, 5000), "") << "REC";
  WriteProgram(run, ProgramText(std::string(RECORD_PROGRAMS_DIR) + "/four_more_frames.s"));
  for (int pixel = 8; pixel < 12; pixel++) screen[pixel] = 0xF0, shown.push_back(screen);
  ASSERT_EQ(WaitForPictureWithStatus(run.window, screen.data(), 3, 5000), "") << "REC";
  RequestClose(run.window);
  ASSERT_EQ(WaitForExit(&run, 5000), 0) << ReadFile(run.errorPath);
  long sessionMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started).count());

  GifFrames gif = ReadGifFrames(gifPath);
  ASSERT_EQ(gif.error, "");
  EXPECT_EQ(gif.width, 512);
  EXPECT_EQ(gif.height, 288);
  EXPECT_EQ(gif.loopCount, 0);
  EXPECT_TRUE(gif.paletteIsPixelBytes);
  // A tick held up behind the reload can blit within the same hundredth of a second as the next,
  // and a GIF keeps only the later one: the frames are those shown, in order, at most one left out.
  ASSERT_GE(gif.frames.size() + 1, shown.size());
  ASSERT_LE(gif.frames.size(), shown.size());
  long totalMs = 0;
  size_t next = 0;
  for (size_t i = 0; i < gif.frames.size(); i++) {
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(PictureToScreen(gif.frames[i], 4, &decoded)) << "frame " << i;
    if (next < shown.size() && decoded != shown[next] && gif.frames.size() < shown.size()) next++;
    ASSERT_LT(next, shown.size());
    EXPECT_EQ(decoded, shown[next]) << "frame " << i;
    next++;
    EXPECT_GT(gif.delays[i], 0) << "frame " << i;
    totalMs += 10L * gif.delays[i];
  }
  EXPECT_LE(totalMs, sessionMs + 10) << "the frames last longer than the session";
}

// Ctrl+C in the terminal (SIGINT to zuno) ends ZUNO as closing the window does, so the GIF is
// finished: all four frames decode.
TEST_F(RecordWindowTest, RecordingEndedFromTheTerminalIsFinished) {
  std::string gifPath = folder + "/interrupted.gif";
  ASSERT_TRUE(StartZunoWithArguments(ProgramText(std::string(RECORD_PROGRAMS_DIR) + "/four_frames.s"),
                                     {"--record", gifPath}, &run))
      << ReadFile(run.errorPath);
  std::vector<uint8_t> screen(9216, 0);
  for (int pixel = 0; pixel < 4; pixel++) screen[pixel] = 0x0F;
  ASSERT_EQ(WaitForPictureWithStatus(run.window, screen.data(), 3, 5000), "") << "REC";
  kill(run.pid, SIGINT);
  ASSERT_EQ(WaitForExit(&run, 5000), 0) << ReadFile(run.errorPath);
  GifFrames gif = ReadGifFrames(gifPath);
  ASSERT_EQ(gif.error, "");
  ASSERT_EQ(gif.frames.size(), 4u);
  std::vector<uint8_t> last;
  ASSERT_TRUE(PictureToScreen(gif.frames.back(), 4, &last));
  EXPECT_EQ(last, screen);
}
