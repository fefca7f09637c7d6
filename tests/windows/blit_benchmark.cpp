// What blit costs under Wine: the upload of Screen, and the upload with the frame drawn and
// presented, in a real window. Under Xvfb Present(1, 0) does not wait for a vertical blank, so
// this is blit's own cost.
//   wine zuno_blit_benchmark.exe [FRAMES]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "display/renderer.h"
#include "display/window.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "platform/messages.h"

static double Seconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

template <typename Step>
static void Measure(const char* name, int frames, Step step) {
  for (int i = 0; i < 20; i++) step(i);  // warm up
  double start = Seconds();
  for (int i = 0; i < frames; i++) step(i);
  double perFrame = (Seconds() - start) / frames;
  std::printf("%-24s %8.1f us per frame (%d frames)\n", name, perFrame * 1e6, frames);
}

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 500;
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();
  SetupWindow();
  uint8_t* screen = GuestBytes(Screen);
  for (size_t i = 0; i < ScreenSize; i++) screen[i] = uint8_t(i * 37);
  Measure("upload", frames, [&](int i) {
    screen[0] = uint8_t(i);
    UploadPicture(screen);
  });
  Measure("blit (upload + present)", frames, [&](int i) {
    screen[0] = uint8_t(i);
    blit();
  });
  return 0;
}
