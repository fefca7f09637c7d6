// How a GIF that F9 records affects the window's ticks: zuno (or zuno.exe under Wine, inside
// tests/windows/run_under_wine.sh with ZUNO_EXE set) runs capture_bench.s, which blits a new
// screen of noise every tick, the dearest frame to encode, and counts every tick's delta. The
// same span is measured without a recording, then with one from F9 to F9.
//   build-test/tests/record/capture_tick_benchmark [SECONDS]      (default 60)
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "picture_reading.h"
#include "window_harness.h"

using Histogram = std::vector<uint32_t>;

static Histogram ReadHistogram(const ZunoRun& run) {
  Histogram bins(64);
  if (!ReadZunoMemory(run, 0x32E00, bins.data(), 64 * 4)) std::fprintf(stderr, "cannot read zuno's memory\n");
  return bins;
}

static void Report(const char* what, const Histogram& before, const Histogram& after) {
  uint64_t ticks = 0, sum = 0, over35 = 0;
  int low = -1, high = 0;
  for (int ms = 0; ms < 64; ms++) {
    uint32_t n = after[ms] - before[ms];
    if (!n) continue;
    if (low < 0) low = ms;
    high = ms;
    ticks += n, sum += uint64_t(n) * ms, over35 += ms > 35 ? n : 0;
  }
  std::printf("%-22s %6llu ticks: mean %.2f ms, min %d, max %d%s, %llu over 35 ms\n", what,
              (unsigned long long)ticks, ticks ? double(sum) / double(ticks) : 0.0, low, high,
              high == 63 ? "+" : "", (unsigned long long)over35);
}

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  bool wine = UseWindowsHost();
  if (!wine && !StartXServer(1280, 800)) return std::fprintf(stderr, "Xvfb did not start\n"), 1;
  if (!StartWindowManager()) return std::fprintf(stderr, "openbox did not start\n"), 1;
  std::string folder = MakeScratchFolder();
  ZunoRun run;
  std::string program = ReadWholeFile(std::string(RECORD_PROGRAMS_DIR) + "/capture_bench.s");
  if (!StartZunoWithArguments(program, {"--captures", HostPath(folder)}, &run, wine ? 30000 : 10000))
    return std::fprintf(stderr, "zuno did not start: %s\n", ReadFile(run.errorPath).c_str()), 1;
  FocusWindow(run.window);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past the start-up's first passes
  Histogram start = ReadHistogram(run);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  Histogram quiet = ReadHistogram(run);
  TapKey(XK_F9);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Histogram recordStart = ReadHistogram(run);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  Histogram recordEnd = ReadHistogram(run);
  TapKey(XK_F9);
  WaitUntil([&] { return ReadFile(run.errorPath).find(".gif (") != std::string::npos; }, 60000);
  std::printf("%s, %d s each, a new screen of noise every tick:\n", wine ? "zuno.exe under Wine" : "zuno", seconds);
  Report("without a recording", start, quiet);
  Report("while F9 records", recordStart, recordEnd);
  std::string errors = ReadFile(run.errorPath);
  size_t saved = errors.find("zuno: saved ");
  std::printf("%s", saved == std::string::npos ? errors.c_str() : errors.substr(saved).c_str());
  StopZuno(&run);
  RemoveScratchFolder(folder);
  if (!wine) StopXServer();
  return 0;
}
