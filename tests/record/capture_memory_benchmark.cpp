// The memory of a long recording: an hour of ticks (120000 frames 30 ms apart, a square moving
// over a counter, as a small animation draws) through the window's writer thread, with the
// process's resident memory every ten minutes; then the file is read back frame by frame to show
// that it is a whole GIF.
//   build-test/tests/record/capture_memory_benchmark [FRAMES] [FILE]   (default 120000, a scratch file)
#include <gif_lib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture_reading.h"
#include "platform/files.h"
#include "record/capture_writer.h"

static long ResidentKiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

static void DrawFrame(uint32_t n, uint8_t* screen) {
  std::memset(screen, 0, 9216);
  std::memcpy(screen, &n, 4);
  int x = int(n % 120), y = int((n / 120) % 64);
  for (int row = 0; row < 8; row++) std::memset(screen + (y + row) * 128 + x, 0xF0 | (n & 15), 8);
}

// The images of the GIF at `path`, each decoded line by line; -1 when it does not decode.
static long CountGifImages(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return -1;
  std::vector<GifPixelType> line(size_t(gif->SWidth));
  long images = 0;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return DGifCloseFile(gif, &error), -1;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return DGifCloseFile(gif, &error), -1;
      for (int y = 0; y < gif->Image.Height; y++)
        if (DGifGetLine(gif, line.data(), gif->Image.Width) == GIF_ERROR) return DGifCloseFile(gif, &error), -1;
      images++;
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return DGifCloseFile(gif, &error), -1;
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return DGifCloseFile(gif, &error), -1;
    }
  }
  DGifCloseFile(gif, &error);
  return images;
}

int main(int argc, char** argv) {
  uint32_t frames = argc > 1 ? uint32_t(std::atol(argv[1])) : 120000;
  std::string folder = argc > 2 ? "" : MakeTempFolder("zuno-record");
  std::string path = argc > 2 ? argv[2] : folder + "/hour.gif";
  std::vector<uint8_t> screen(9216);
  auto started = std::chrono::steady_clock::now();
  std::printf("resident memory before: %ld KiB\n", ResidentKiB());
  if (!QueueRecordingStart(1, OpenNewFile(path.c_str()), path)) return std::fprintf(stderr, "no start\n"), 1;
  for (uint32_t n = 0; n < frames; n++) {
    DrawFrame(n, screen.data());
    QueueRecordingFrame(screen.data(), 1000 + 30 * n);
    if (n % 128 == 127) WaitForCaptureWriter();  // as a window that blits every 30 ms: never a full queue
    if (n % 20000 == 0)
      std::printf("frame %6u (%4u s of recording): resident %ld KiB\n", n, n * 30 / 1000, ResidentKiB());
  }
  QueueRecordingEnd(1000 + 30 * frames);
  WaitForCaptureWriter();
  std::printf("after the end: resident %ld KiB, %.1f s to write\n", ResidentKiB(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  std::vector<CaptureResult> results;
  TakeCaptureResults(&results);
  if (results.size() != 1 || results[0].end != RecordingSaved) return std::fprintf(stderr, "not saved\n"), 1;
  std::printf("%llu frames written, %llu left out; the file is %llu bytes and decodes to %ld images\n",
              (unsigned long long)results[0].frames, (unsigned long long)DroppedRecordingFrames(),
              (unsigned long long)ReadFile(path).size(), CountGifImages(path));
  if (!folder.empty()) RemoveTree(folder);
  return 0;
}
