// The CPU cost of blit on a real window under its own Xvfb: the conversion through PixelColours,
// the texture upload, and the present (whose vsync wait is real time, not CPU time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "display/renderer.h"
#include "display/screen_layout.h"
#include "machine/guest_map.h"
#include "platform/sdl/window_sdl.h"
#include "window_harness.h"

static std::vector<uint8_t> TestPicture() {
  std::vector<uint8_t> picture(ScreenSize);
  for (size_t i = 0; i < ScreenSize; i++) picture[i] = uint8_t(i * 37);
  return picture;
}

static void BM_ConvertPicture(benchmark::State& state) {
  std::vector<uint8_t> picture = TestPicture();
  std::vector<uint32_t> pixels(ScreenSize);
  for (auto _ : state) {
    ConvertPicture(picture.data(), pixels.data(), screenWidth);
    benchmark::DoNotOptimize(pixels.data());
    picture[0]++;
  }
}
BENCHMARK(BM_ConvertPicture);

// Convert + upload: all of blit's own work before the present.
static void BM_UploadPicture(benchmark::State& state) {
  std::vector<uint8_t> picture = TestPicture();
  for (auto _ : state) {
    if (!UploadPicture(picture.data())) state.SkipWithError("no texture");
    picture[0]++;
  }
}
BENCHMARK(BM_UploadPicture);

// The whole frame at scale 5; CPU time counts every thread of the process (Mesa's included).
static void BM_UploadAndPresent(benchmark::State& state) {
  std::vector<uint8_t> picture = TestPicture();
  for (auto _ : state) {
    UploadPicture(picture.data());
    RenderFrame();
    picture[0]++;
  }
}
BENCHMARK(BM_UploadAndPresent)->MeasureProcessCPUTime()->UseRealTime()->Iterations(120);

int main(int argc, char** argv) {
  if (!StartXServer(1280, 800)) {
    fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", DisplayName().c_str(), 1);
  screenLayout = {640, 360, 5, 0, 0, 640, 360};
  if (!CreateMainWindow("ZUNO benchmark", 640, 360)) return 1;
  CreateRenderer();
  ShowMainWindow();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopXServer();
  return 0;
}
