// F8 and F9 in the real window, with real key presses: zuno under Xvfb, or zuno.exe under Wine
// when run by the Windows build's tests (ZUNO_EXE and the rest set by run_under_wine.sh).
#include <X11/keysym.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <thread>

#include "picture_reading.h"
#include "window_fixture.h"
#include "window_harness.h"

class CaptureWindowTest : public ZunoWindowTest {
 protected:
  static void SetUpTestSuite() {
    if (UseWindowsHost()) {
      ASSERT_TRUE(StartWindowManager());
    } else {
      ZunoWindowTest::SetUpTestSuite();
    }
  }
  CaptureWindowTest() { startTimeoutMs = windowsHost ? 30000 : 10000; }
  void SetUp() override { folder = MakeTempFolder("zuno-record"); }
  void TearDown() override {
    ZunoWindowTest::TearDown();
    RemoveTree(folder);
  }

  void StartWith(const char* program, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--captures", HostPath(folder)});
    ASSERT_TRUE(StartZunoWithArguments(ReadFile(std::string(RECORD_PROGRAMS_DIR) + "/" + program),
                                       arguments, &run, startTimeoutMs))
        << ReadFile(run.errorPath);
    FocusWindow(run.window);
  }

  // The files in the folder whose names end in `extension`, sorted.
  std::vector<std::string> Files(const char* extension) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, extension) == 0) names.push_back(name);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  bool WaitForError(const std::string& text, int timeoutMs = 10000) {
    return WaitUntil([&] { return ReadFile(run.errorPath).find(text) != std::string::npos; }, timeoutMs);
  }

  std::vector<uint8_t> GuestScreen() {
    std::vector<uint8_t> screen(9216);
    EXPECT_TRUE(ReadZunoMemory(run, 0x30100, screen.data(), screen.size()));
    return screen;
  }

  // The key events capture_still.s logged: code and value pairs.
  std::vector<std::pair<int, int>> GuestKeys() {
    uint32_t count = 0;
    std::vector<std::pair<int, int>> keys;
    if (!ReadZunoMemory(run, 0x32E00, &count, 4) || count > 1000) return keys;
    std::vector<uint8_t> bytes(count * 2);
    if (count && !ReadZunoMemory(run, 0x32E04, bytes.data(), bytes.size())) return keys;
    for (uint32_t i = 0; i < count; i++) keys.push_back({bytes[2 * i], bytes[2 * i + 1]});
    return keys;
  }

  std::string folder;
};

// A press that lasts: a tap's press and release can come within one hundredth of a second, and a
// GIF keeps only the last frame of such a span.
static void PressFor(unsigned long keysym, int ms) {
  PressKey(keysym, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  PressKey(keysym, false);
}

static const std::regex pictureName("zuno-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.(png|gif)");

// F8 twice: two new PNGs of Screen as the last blit showed it, in zuno-run's bytes, without the
// band that says so; the guest got both presses.
TEST_F(CaptureWindowTest, F8SavesTheShownPictureAndTheGuestGetsTheKey) {
  StartWith("capture_still.s");
  std::vector<uint8_t> screen(9216);
  for (int i = 0; i < 9216; i++) screen[i] = uint8_t(i * 37);
  ASSERT_EQ(WaitForPicture(run.window, screen.data(), 5000), "");
  ASSERT_EQ(GuestScreen(), screen);
  TapKey(XK_F8);
  ASSERT_TRUE(WaitForError("zuno: saved ")) << ReadFile(run.errorPath);
  EXPECT_EQ(WaitForPictureWithStatus(run.window, screen.data(), 30, 3000), "") << "saved zuno-...png";
  TapKey(XK_F8);
  ASSERT_TRUE(WaitUntil([&] { return Files(".png").size() == 2; }, 10000)) << ReadFile(run.errorPath);
  ASSERT_TRUE(WaitUntil([&] { return GuestKeys().size() == 4; }, 3000));
  EXPECT_EQ(GuestKeys(), (std::vector<std::pair<int, int>>{{6, 119}, {7, 119}, {6, 119}, {7, 119}}));
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), 8000), "") << "the band went away";

  std::string runPng = folder + "/zuno-run.png";
  ToolResult result = RunTool({ZUNO_RUN_BINARY, "--ticks", "1", "--png", runPng,
                               std::string(RECORD_PROGRAMS_DIR) + "/capture_still.s"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const std::string& name : Files(".png")) {
    if (name == "zuno-run.png") continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::regex_match(name, pictureName));
    EXPECT_NE(ReadFile(run.errorPath).find(name), std::string::npos) << "stderr names the file";
    RgbPicture png;
    std::vector<uint8_t> saved;
    ASSERT_TRUE(ReadPngPicture(folder + "/" + name, &png));
    ASSERT_TRUE(PictureToScreen(png, 4, &saved));
    EXPECT_EQ(saved, screen);
    EXPECT_TRUE(ReadFile(folder + "/" + name) == ReadFile(runPng)) << "not zuno-run's bytes";
  }
}

// The frame that capture_counter.s shows after `ticks` ticks and its last key event.
static std::vector<uint8_t> CounterFrame(uint32_t ticks, int code, int value, int keyCount) {
  std::vector<uint8_t> frame(9216, 0);
  std::memcpy(frame.data(), &ticks, 4);
  frame[128] = uint8_t(code), frame[129] = uint8_t(value), frame[130] = uint8_t(keyCount);
  return frame;
}

// Each frame follows the one before by one tick or one key event (or both, when the two came
// within one hundredth of a second, which a GIF cannot tell apart), and shows nothing else:
// the frames blitted in the span, in order, and never the REC mark. *keys: the key events seen.
// A tick delayed behind the window's own work (the press of F9 itself) can blit within the same
// hundredth as the next: a GIF keeps only the later of the two, so a frame may be one tick on.
static void ExpectConsecutiveCounterFrames(const GifFrames& gif, size_t* keys) {
  ASSERT_EQ(gif.error, "");
  ASSERT_GE(gif.frames.size(), 5u);
  std::vector<uint8_t> last;
  *keys = 0;
  size_t merged = 0;
  for (size_t i = 0; i < gif.frames.size(); i++) {
    SCOPED_TRACE("frame " + std::to_string(i));
    std::vector<uint8_t> frame;
    ASSERT_TRUE(PictureToScreen(gif.frames[i], 4, &frame));
    uint32_t ticks;
    std::memcpy(&ticks, frame.data(), 4);
    ASSERT_EQ(frame, CounterFrame(ticks, frame[128], frame[129], frame[130])) << "drawn beyond the counter";
    if (i > 0) {
      uint32_t before;
      std::memcpy(&before, last.data(), 4);
      uint32_t tickStep = ticks - before, keyStep = uint8_t(frame[130] - last[130]);
      EXPECT_TRUE(tickStep <= 2 && keyStep <= 1 && tickStep + keyStep >= 1)
          << "after " << before << " ticks and " << int(last[130]) << " keys: " << ticks << " and " << int(frame[130]);
      merged += tickStep == 2;
      *keys += keyStep;
    }
    last = frame;
  }
  EXPECT_LE(merged, 2u) << "ticks left out of the GIF";
}

// F9, a second of ticks with a key in between, F9: every frame from the first F9 to the second,
// each shown for a while, none with the REC mark that the window showed meanwhile.
TEST_F(CaptureWindowTest, F9RecordsEveryFrameUntilF9Again) {
  StartWith("capture_counter.s");
  PressFor(XK_F9, 100);
  ASSERT_TRUE(WaitForError("zuno: recording to ")) << ReadFile(run.errorPath);
  EXPECT_TRUE(WaitUntil([&] { return StatusBandShown(ReadPicture(run.window), 3); }, 3000)) << "REC";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  PressFor(XK_a, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  PressFor(XK_F9, 100);
  ASSERT_TRUE(WaitForError(".gif (")) << ReadFile(run.errorPath);
  std::vector<std::string> gifs = Files(".gif");
  ASSERT_EQ(gifs.size(), 1u);
  EXPECT_TRUE(std::regex_match(gifs[0], pictureName)) << gifs[0];
  GifFrames gif = ReadGifFrames(folder + "/" + gifs[0]);
  size_t keys = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectConsecutiveCounterFrames(gif, &keys));
  EXPECT_GE(gif.frames.size(), 20u) << "a second of ticks";
  // F9 up, A down, A up: the presses of F9 that start and end come before and after the span.
  EXPECT_EQ(keys, 3u);
  std::vector<uint8_t> first;
  ASSERT_TRUE(PictureToScreen(gif.frames.front(), 4, &first));
  EXPECT_EQ(first[128], 6) << "the guest got F9's press";
  EXPECT_EQ(first[129], 120);
  for (int delay : gif.delays) EXPECT_GT(delay, 0);
  EXPECT_TRUE(WaitUntil([&] { return ReadZunoMemory(run, 0x30182, &first[0], 1) && first[0] == 6; }, 3000))
      << "the guest got the second F9 press and release too";
}

// Closing the window while F9 records finishes the file: every frame up to the end decodes.
TEST_F(CaptureWindowTest, ClosingTheWindowFinishesTheRecording) {
  StartWith("capture_counter.s");
  TapKey(XK_F9);
  ASSERT_TRUE(WaitForError("zuno: recording to ")) << ReadFile(run.errorPath);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  RequestClose(run.window);
  ASSERT_EQ(WaitForExit(&run, 10000), 0) << ReadFile(run.errorPath);
  std::vector<std::string> gifs = Files(".gif");
  ASSERT_EQ(gifs.size(), 1u);
  size_t keys = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectConsecutiveCounterFrames(ReadGifFrames(folder + "/" + gifs[0]), &keys));
  EXPECT_NE(ReadFile(run.errorPath).find(".gif ("), std::string::npos) << ReadFile(run.errorPath);
}

// A folder that cannot be made (a file stands in its path): F8 and F9 say so in the band and on
// stderr, and the program runs on.
TEST_F(CaptureWindowTest, AFolderThatCannotBeWrittenIsSaidAndTheProgramRunsOn) {
  WriteFile(folder + "/file", "not a folder\n");
  ASSERT_TRUE(StartZunoWithArguments(ReadFile(std::string(RECORD_PROGRAMS_DIR) + "/capture_counter.s"),
                                     {"--captures", HostPath(folder + "/file/pictures")}, &run, startTimeoutMs))
      << ReadFile(run.errorPath);
  FocusWindow(run.window);
  TapKey(XK_F8);
  ASSERT_TRUE(WaitForError("zuno: cannot save in ")) << ReadFile(run.errorPath);
  EXPECT_TRUE(WaitUntil([&] { return StatusBandShown(ReadPicture(run.window), 0); }, 3000));
  TapKey(XK_F9);
  ASSERT_TRUE(WaitUntil([&] {
    std::string errors = ReadFile(run.errorPath);
    return errors.find("zuno: cannot save in ") != errors.rfind("zuno: cannot save in ");
  }, 5000)) << ReadFile(run.errorPath);
  uint32_t before = 0, after = 0;
  ASSERT_TRUE(ReadZunoMemory(run, 0x30100, &before, 4));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(ReadZunoMemory(run, 0x30100, &after, 4));
  EXPECT_GT(after, before + 3) << "ticks go on";
  EXPECT_EQ(ReadFile(run.errorPath).find("recording to"), std::string::npos);
}

// A disk that fills in the middle of a GIF (here a file-size limit, which fails the write as a
// full disk does): the band and stderr say so, the window goes on, and the file is a GIF of the
// frames written before.
TEST_F(CaptureWindowTest, AFullDiskEndsTheRecordingWithAValidFile) {
  if (windowsHost) GTEST_SKIP() << "a file-size limit is a Linux affair";
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = 2 << 20;
  struct sigaction ignore {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  setrlimit(RLIMIT_FSIZE, &limit);
  StartWith("capture_noise.s");
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  TapKey(XK_F9);
  ASSERT_TRUE(WaitForError("failed: File too large; the file holds the ")) << ReadFile(run.errorPath);
  std::vector<std::string> gifs = Files(".gif");
  ASSERT_EQ(gifs.size(), 1u);
  GifFrames gif = ReadGifFrames(folder + "/" + gifs[0]);
  EXPECT_EQ(gif.error, "");
  std::smatch said;
  std::string errors = ReadFile(run.errorPath);
  ASSERT_TRUE(std::regex_search(errors, said, std::regex("holds the ([0-9]+) frames")));
  EXPECT_EQ(gif.frames.size(), std::stoul(said[1])) << errors;
  EXPECT_GT(gif.frames.size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return StatusBandShown(ReadPicture(run.window), 0); }, 3000));
  uint32_t before = 0, after = 0;
  ASSERT_TRUE(ReadZunoMemory(run, 0x32E00, &before, 4));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(ReadZunoMemory(run, 0x32E00, &after, 4));
  EXPECT_NE(after, before) << "ticks go on";
}

static std::string RecordProgram(const char* name) {
  return ReadFile(std::string(RECORD_PROGRAMS_DIR) + "/" + name);
}

// What the GIF at `path` shows, frame by frame, as Screens.
static std::vector<std::vector<uint8_t>> GifScreens(const std::string& path, std::vector<int>* delays) {
  GifFrames gif = ReadGifFrames(path);
  EXPECT_EQ(gif.error, "") << path;
  std::vector<std::vector<uint8_t>> screens;
  for (const RgbPicture& frame : gif.frames) {
    screens.emplace_back();
    EXPECT_TRUE(PictureToScreen(frame, 4, &screens.back()));
  }
  *delays = gif.delays;
  return screens;
}

// A run with real pointer moves, clicks, wheel and keys, a save of an edited program and a save
// that faults at its load and goes back to it, recorded as a GIF and as input: zuno-run plays the
// input back to the same frames, in the same order, and finds no frame that differs.
TEST_F(CaptureWindowTest, ARecordedRunPlaysBackToTheSameFrames) {
  std::string gifPath = folder + "/window.gif", script = folder + "/run.txt";
  StartWith("replay_a.s", {"--record", HostPath(gifPath), "--record-input", HostPath(script)});
  auto input = [&] {
    for (int x = 60; x <= 300; x += 20) {
      MovePointer(run.window, x, 40 + x / 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ClickButton(1);
    ClickButton(3);
    ClickButton(4);  // the wheel, a notch away
    ClickButton(5);
    PressFor(XK_b, 50);
    PressFor(XK_Shift_L, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  input();
  WriteProgram(run, RecordProgram("replay_b.s"));
  ASSERT_TRUE(WaitUntil([&] { return ReadLog(run).find("size = 113", ReadLog(run).find("size = 113") + 1) != std::string::npos; }, 10000))
      << ReadLog(run);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // B handles ticks: the program to go back to
  input();
  WriteProgram(run, RecordProgram("replay_c.s"));
  ASSERT_TRUE(WaitForLog(run, "rollback = previous program", 10000)) << ReadLog(run);
  input();
  RequestClose(run.window);
  ASSERT_EQ(WaitForExit(&run, 20000), 0) << ReadFile(run.errorPath);

  std::string text = ReadFile(script);
  EXPECT_NE(text.find("\nload run.1.s\n"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("\nload run.3.s\n"), std::string::npos);
  EXPECT_NE(text.find("\n# stopped: "), std::string::npos) << "the fault, as a comment";
  for (const char* line : {"\nmove ", "\ndown left\n", "\nup right\n", "\nwheel 120\n", "\nwheel -120\n",
                           "\nkeydown 66\n", "\nkeyup 16\n", "\ntick ", "\nblit ", "\nend "})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(ReadFile(folder + "/run.2.s"), RecordProgram("replay_b.s"));

  std::string replayPath = folder + "/replay.gif";
  ToolResult result = RunTool({ZUNO_RUN_BINARY, "--input", script, "--gif", replayPath});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("zuno-run: replay matches the recording"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("rollback = previous program"), std::string::npos) << "the replay's own rollback";
  std::vector<int> windowDelays, replayDelays;
  std::vector<std::vector<uint8_t>> window = GifScreens(gifPath, &windowDelays),
                                    replay = GifScreens(replayPath, &replayDelays);
  ASSERT_GT(window.size(), 30u);
  ASSERT_EQ(replay.size(), window.size());
  for (size_t i = 0; i < window.size(); i++) {
    ASSERT_TRUE(replay[i] == window[i]) << "frame " << i;
    if (i + 1 < window.size()) {
      EXPECT_EQ(replayDelays[i], windowDelays[i]) << "frame " << i;
    }
  }
}

// A program that draws the time stamp counter cannot be played back: zuno-run says where the
// replay first differs, the first frame, and ends with status 4.
TEST_F(CaptureWindowTest, AReplayOfAProgramThatReadsTheTimeStampCounterDiffersAtItsFirstFrame) {
  std::string script = folder + "/tsc.txt";
  StartWith("replay_rdtsc.s", {"--record-input", HostPath(script)});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RequestClose(run.window);
  ASSERT_EQ(WaitForExit(&run, 20000), 0) << ReadFile(run.errorPath);
  ToolResult result = RunTool({ZUNO_RUN_BINARY, "--input", script});
  EXPECT_EQ(result.status, 4) << result.err;
  EXPECT_NE(result.err.find("zuno-run: replay differs from the recording at frame 1 (tick 0)"), std::string::npos)
      << result.err;
}
