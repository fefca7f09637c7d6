// How recording affects the window's ticks: zuno (or zuno.exe under Wine, inside
// tests/windows/run_under_wine.sh with ZUNO_EXE set) counts every tick's delta in guest memory.
//   gif:   capture_bench.s blits a new screen of noise every tick, the dearest frame to encode;
//          the same span without a recording, then with one from F9 to F9.
//   input: capture_light_bench.s blits every tick; a run without --record-input, then one with
//          it, each with the CPU time zuno took.
//   build-test/tests/record/capture_tick_benchmark [SECONDS [gif|input]]   (default 60 gif)
#include <X11/keysym.h>

#include <dirent.h>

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

// Milliseconds of processor time that process `pid` (all its threads) has taken so far, from
// the scheduler's nanoseconds.
static double ProcessorMs(pid_t pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  if (DIR* tasks = opendir(folder.c_str())) {
    while (dirent* task = readdir(tasks))
      if (task->d_name[0] != '.') ns += std::atof(ReadFile(folder + "/" + task->d_name + "/schedstat").c_str());
    closedir(tasks);
  }
  return ns / 1e6;
}

// One run of `program` (capture_light_bench.s, or an idle one when empty) with `arguments`,
// measured for `seconds`.
static bool MeasureInputRun(const char* what, const std::vector<std::string>& arguments, int seconds, bool wine,
                            std::string program) {
  ZunoRun run;
  bool idle = program.empty();
  if (idle) program = "ret\n";
  if (!StartZunoWithArguments(program, arguments, &run, wine ? 30000 : 10000))
    return std::fprintf(stderr, "zuno did not start: %s\n", ReadFile(run.errorPath).c_str()), false;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Histogram start = ReadHistogram(run);
  double cpuStart = ProcessorMs(run.pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  Histogram end = ReadHistogram(run);
  double cpu = ProcessorMs(run.pid) - cpuStart;
  if (!idle) Report(what, start, end);
  else std::printf("%-22s (a program that returns at once)\n", what);
  std::printf("%-22s processor time %.0f ms in %d s (%.2f %%)\n", "", cpu, seconds, cpu / (10.0 * seconds));
  StopZuno(&run);
  return true;
}

static int MeasureInputRecording(int seconds, bool wine) {
  std::string folder = MakeTempFolder("zuno-record");
  std::printf("%s, %d s each, a blit every tick, then idle:\n", wine ? "zuno.exe under Wine" : "zuno", seconds);
  std::string light = ReadFile(std::string(RECORD_PROGRAMS_DIR) + "/capture_light_bench.s");
  std::vector<std::string> recording = {"--record-input", HostPath(folder + "/run.txt")};
  bool measured = MeasureInputRun("without --record-input", {}, seconds, wine, light) &&
                  MeasureInputRun("with --record-input", recording, seconds, wine, light) &&
                  MeasureInputRun("idle, without", {}, seconds, wine, "") &&
                  MeasureInputRun("idle, with", recording, seconds, wine, "");
  std::printf("the recording holds %zu bytes\n", ReadFile(folder + "/run.txt").size());
  RemoveTree(folder);
  return measured ? 0 : 1;
}

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  bool wine = UseWindowsHost();
  if (!wine && !StartXServer(1280, 800)) return std::fprintf(stderr, "Xvfb did not start\n"), 1;
  if (!StartWindowManager()) return std::fprintf(stderr, "openbox did not start\n"), 1;
  if (argc > 2 && std::string(argv[2]) == "input") {
    int status = MeasureInputRecording(seconds, wine);
    if (!wine) StopXServer();
    return status;
  }
  std::string folder = MakeTempFolder("zuno-record");
  ZunoRun run;
  std::string program = ReadFile(std::string(RECORD_PROGRAMS_DIR) + "/capture_bench.s");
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
  RemoveTree(folder);
  if (!wine) StopXServer();
  return 0;
}
