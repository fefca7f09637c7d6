// The window's writer thread over real files: work queued in one go is done in order, a second
// recording queued while the first is still being finished follows it, and the bytes are those
// of the GIF writer used directly (zuno-run's).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "picture_reading.h"
#include "platform/files.h"
#include "record/capture_writer.h"
#include "record/picture_files.h"

static std::vector<uint8_t> Frame(int n) { return ScreenWith({n, 200 + n, 9000 - n}, uint8_t(0x11 * (n % 15 + 1))); }

TEST(CaptureWriter, DoesTheQueuedWorkInOrderWithTheGifWritersBytes) {
  std::string folder = MakeTempFolder("zuno-record");
  std::string first = folder + "/first.gif", second = folder + "/second.gif", picture = folder + "/p.png";
  const uint32_t clocks[] = {1000, 1031, 1060, 1095, 1120, 1121, 1150};  // 1121 replaces 1120
  ASSERT_TRUE(QueueRecordingStart(1, OpenNewFile(first.c_str()), first));
  for (int i = 0; i < 7; i++) QueueRecordingFrame(Frame(i).data(), clocks[i]);
  QueueRecordingEnd(1200);
  ASSERT_TRUE(QueueRecordingStart(2, OpenNewFile(second.c_str()), second));
  for (int i = 0; i < 3; i++) QueueRecordingFrame(Frame(20 + i).data(), 5000 + 40 * i);
  QueueRecordingEnd(5200);
  ASSERT_TRUE(QueuePicture(OpenNewFile(picture.c_str()), picture, Frame(3).data()));
  WaitForCaptureWriter();

  std::vector<CaptureResult> results;
  TakeCaptureResults(&results);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].end, RecordingSaved);
  EXPECT_EQ(results[0].recording, 1u);
  EXPECT_EQ(results[0].frames, 6u);
  EXPECT_EQ(results[1].end, RecordingSaved);
  EXPECT_EQ(results[1].recording, 2u);
  EXPECT_EQ(results[2].end, PictureSaved);
  EXPECT_EQ(results[2].path, picture);

  std::string direct = folder + "/direct.gif", error;
  ASSERT_TRUE(BeginGif(direct.c_str(), RecordingScale, &error)) << error;
  for (int i = 0; i < 7; i++) AddGifFrame(Frame(i).data(), clocks[i]);
  ASSERT_TRUE(EndGif(1200, &error)) << error;
  EXPECT_TRUE(ReadFile(first) == ReadFile(direct));
  GifFrames gif = ReadGifFrames(second);
  ASSERT_EQ(gif.error, "");
  ASSERT_EQ(gif.frames.size(), 3u);
  for (int i = 0; i < 3; i++) {
    std::vector<uint8_t> screen;
    ASSERT_TRUE(PictureToScreen(gif.frames[i], RecordingScale, &screen));
    EXPECT_EQ(screen, Frame(20 + i)) << i;
  }
  std::string png = folder + "/direct.png";
  ASSERT_TRUE(WriteScreenPng(png.c_str(), Frame(3).data(), DefaultPictureScale, &error)) << error;
  EXPECT_TRUE(ReadFile(picture) == ReadFile(png));
  RemoveTree(folder);
}

// A GIF whose very start cannot be written (a file-size limit fails the write as a full disk
// does) is reported, and leaves no file behind.
TEST(CaptureWriter, ARecordingThatCannotStartLeavesNoFile) {
  std::string folder = MakeTempFolder("zuno-record"), path = folder + "/full.gif";
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = 100;
  struct sigaction ignore {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  setrlimit(RLIMIT_FSIZE, &limit);
  ASSERT_TRUE(QueueRecordingStart(7, OpenNewFile(path.c_str()), path));
  QueueRecordingFrame(Frame(1).data(), 100);
  QueueRecordingEnd(200);
  WaitForCaptureWriter();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  std::vector<CaptureResult> results;
  TakeCaptureResults(&results);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].end, RecordingFailed);
  EXPECT_EQ(results[0].recording, 7u);
  EXPECT_EQ(results[0].error, "File too large");
  struct stat info;
  EXPECT_NE(stat(path.c_str(), &info), 0) << "a file of " << info.st_size << " bytes is left";
  RemoveTree(folder);
}
