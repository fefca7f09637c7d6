// blit on a real window while signals rain on the main thread, as the machine's watchdog sends
// them during a long guest call: every blit must still present, return 0 and show the picture.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "display/renderer.h"
#include "display/screen_layout.h"
#include "display/size_handling.h"
#include "platform/sdl/window_sdl.h"
#include "window_harness.h"

// SDL's D-Bus connection keeps one buffer for the life of the process; in sanitizer builds that
// is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

static std::atomic<int> signalsTaken;
static void CountSignal(int) { signalsTaken++; }

TEST(BlitUnderSignals, EveryBlitPresentsAndReturnsZero) {
  ASSERT_TRUE(StartXServer(1280, 800));
  setenv("DISPLAY", DisplayName().c_str(), 1);
  void* guest = mmap(reinterpret_cast<void*>(0x30000), 0x8000, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(guest, reinterpret_cast<void*>(0x30000));
  uint8_t* screen = static_cast<uint8_t*>(guest) + 0x100;
  screenLayout = {640, 360, 5, 0, 0, 640, 360};
  ASSERT_TRUE(CreateMainWindow("ZUNO", 640, 360));
  CreateRenderer();
  ShowMainWindow();
  HandleCurrentSize();

  // No SA_RESTART: an interrupted system call comes back with EINTR.
  struct sigaction action {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &action, nullptr), 0);
  pthread_t mainThread = pthread_self();
  std::atomic<bool> done{false};
  std::thread storm([&] {
    while (!done) {
      pthread_kill(mainThread, SIGUSR2);
      usleep(200);
    }
  });
  std::vector<int> failures;
  for (int frame = 0; frame < 60; frame++) {
    for (int i = 0; i < 128 * 72; i++) screen[i] = uint8_t(i * 37 + frame);
    int status = blit();
    if (status != 0) failures.push_back(frame);
  }
  done = true;
  storm.join();
  EXPECT_TRUE(failures.empty()) << failures.size() << " blits failed, the first at frame "
                                << failures[0];
  EXPECT_GT(signalsTaken.load(), 60) << "the storm did not reach the main thread";

  std::vector<uint8_t> last(screen, screen + 128 * 72);
  XWindowId window = FindZunoWindow(getpid());
  ASSERT_NE(window, 0u);
  EXPECT_EQ(WaitForPicture(window, last.data(), 3000), "");
  StopXServer();
}
