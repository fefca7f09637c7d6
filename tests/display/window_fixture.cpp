// The shared fixture and steps of the window tests: see window_fixture.h.
#include "window_fixture.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

std::string Guest(const char* name) { return ReadFile(std::string(GUEST_FIXTURES_DIR) + "/" + name); }

void ZunoWindowTest::SetUpTestSuite() {
  ASSERT_TRUE(StartXServer(1280, 800)) << "Xvfb did not start";
  ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
}

void ZunoWindowTest::TearDownTestSuite() { StopXServer(); }

void ZunoWindowTest::TearDown() { StopZuno(&run); }

void ZunoWindowTest::Start(const char* guest) {
  ASSERT_TRUE(StartZuno(Guest(guest), &run, startTimeoutMs))
      << "zuno did not show its window: " << ReadFile(run.errorPath);
}

// The byte that echo_events.s shows at Screen pixel (x, y).
static int ShownByteAt(const ZunoRun& run, int x, int y) {
  return ScreenByteAt(ReadPicture(run.window), x, y);
}

static bool WaitForShownByte(const ZunoRun& run, int x, int y, int want, int timeoutMs = 3000) {
  return WaitUntil([&] { return ShownByteAt(run, x, y) == want; }, timeoutMs);
}

int ZunoWindowTest::ByteAt(int x, int y) { return ShownByteAt(run, x, y); }

bool ZunoWindowTest::WaitForByte(int x, int y, int want, int timeoutMs) {
  return WaitForShownByte(run, x, y, want, timeoutMs);
}

void PressAltEnter() {
  PressKey(XK_Alt_L, true);
  TapKey(XK_Return);
  PressKey(XK_Alt_L, false);
}

void ExpectKeysReachTheGuest(const ZunoRun& run, const std::vector<KeyCase>& keys, int* count) {
  for (const KeyCase& key : keys) {
    SCOPED_TRACE(key.virtualKey);
    int bitByte = key.virtualKey / 8, bit = 1 << (key.virtualKey % 8);
    PressKey(key.keysym, true);
    ASSERT_TRUE(WaitForShownByte(run, 2, 0, (*count + 1) & 0xFF)) << "no key-down arrived";
    EXPECT_EQ(ShownByteAt(run, 0, 0), 6);
    EXPECT_EQ(ShownByteAt(run, 1, 0), key.virtualKey);
    EXPECT_EQ(ShownByteAt(run, bitByte, 1) & bit, bit) << "keyBits during the key-down";
    PressKey(key.keysym, false);
    ASSERT_TRUE(WaitForShownByte(run, 2, 0, (*count + 2) & 0xFF)) << "no key-up arrived";
    EXPECT_EQ(ShownByteAt(run, 0, 0), 7);
    EXPECT_EQ(ShownByteAt(run, 1, 0), key.virtualKey);
    EXPECT_EQ(ShownByteAt(run, bitByte, 1) & bit, 0) << "keyBits during the key-up";
    *count += 2;
  }
}

void ExpectFocusLossReleasesA(const ZunoRun& run) {
  FocusWindow(run.window);
  int count = ShownByteAt(run, 2, 0);
  PressKey(XK_a, true);
  ASSERT_TRUE(WaitForShownByte(run, 2, 0, count + 1));
  FocusWindow(RootWindowId());
  EXPECT_TRUE(WaitForShownByte(run, 2, 0, count + 2)) << "no key-up on focus loss";
  EXPECT_EQ(ShownByteAt(run, 0, 0), 7);
  EXPECT_EQ(ShownByteAt(run, 1, 0), 65);
}

void MoveToScreenPixel(const ZunoRun& run, int column, int row) {
  MovePointer(run.window, 30 + 5 * column + 2, 20 + 5 * row + 2);
}

void ExpectMouseMovesButtonsAndWheel(const ZunoRun& run, int* n) {
  auto count = [&] { return ShownByteAt(run, 4, 2); };
  auto at = [&](int column, int row) {
    return ShownByteAt(run, 2, 2) == column && ShownByteAt(run, 3, 2) == row;
  };
  MoveToScreenPixel(run, 3, 4);
  ASSERT_TRUE(WaitUntil([&] { return at(3, 4); }, 3000));
  EXPECT_EQ(ShownByteAt(run, 0, 2), 2) << "EventMouseMove";
  EXPECT_EQ(ShownByteAt(run, 1, 2), 7) << "its value";
  *n = count();
  // Within the same Screen pixel, then over the margins: nothing. Then one new pixel: one move.
  MovePointer(run.window, 30 + 15 + 4, 20 + 20 + 4);
  MovePointer(run.window, 10, 10);
  MovePointer(run.window, 690, 390);
  MoveToScreenPixel(run, 5, 6);
  ASSERT_TRUE(WaitUntil([&] { return at(5, 6); }, 3000));
  EXPECT_EQ(count(), (*n + 1) & 0xFF);
  struct ButtonCase {
    unsigned xButton;
    int code, value;
  };
  const ButtonCase buttons[] = {{1, 4, 0}, {1, 5, 0}, {3, 4, 2}, {3, 5, 2}, {2, 4, 1}, {2, 5, 1}};
  for (const ButtonCase& b : buttons) {
    *n = count();
    PressButton(b.xButton, b.code == 4);
    ASSERT_TRUE(WaitUntil([&] { return count() == ((*n + 1) & 0xFF); }, 3000)) << b.xButton;
    EXPECT_EQ(ShownByteAt(run, 0, 2), b.code);
    EXPECT_EQ(ShownByteAt(run, 1, 2), b.value);
  }
  *n = count();
  ClickButton(4);  // a notch away from the user
  ASSERT_TRUE(WaitUntil([&] { return count() == ((*n + 1) & 0xFF); }, 3000)) << "no wheel event";
  EXPECT_EQ(ShownByteAt(run, 0, 2), 3);
  EXPECT_EQ(ShownByteAt(run, 1, 2), 120);
  ClickButton(5);  // towards: -120, whose low byte is 0x88
  ASSERT_TRUE(WaitUntil([&] { return count() == ((*n + 2) & 0xFF); }, 3000));
  EXPECT_EQ(ShownByteAt(run, 1, 2), 0x88);
}

std::vector<uint8_t> EveryByteScreen() {
  std::vector<uint8_t> screen(128 * 72);
  for (int i = 0; i < 128 * 72; i++) screen[i] = uint8_t(i * 37);
  return screen;
}

void ExpectEveryByteAtEachSize(const ZunoRun& run, const std::vector<ClientArea>& sizes, int timeoutMs) {
  std::vector<uint8_t> screen = EveryByteScreen();
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), timeoutMs), "") << "640 x 360, scale 5";
  for (const ClientArea& size : sizes) {
    MoveResizeWindow(run.window, size.x, size.y, size.width, size.height);
    ASSERT_TRUE(WaitForClientSize(run.window, size.width, size.height, timeoutMs)) << size.width;
    EXPECT_EQ(WaitForPicture(run.window, screen.data(), timeoutMs), "")
        << size.width << " x " << size.height << ", scale " << LayoutFor(size.width, size.height).scale;
  }
}

void ExpectAnEditShowsWithinASecond(const ZunoRun& run, int firstTimeoutMs) {
  std::vector<uint8_t> green(128 * 72, 0x0F), red(128 * 72, 0xF0);
  ASSERT_EQ(WaitForPicture(run.window, green.data(), firstTimeoutMs), "");
  auto start = std::chrono::steady_clock::now();
  WriteProgram(run, Guest("fill_red.s"));
  EXPECT_EQ(WaitForPicture(run.window, red.data(), 1000), "") << ReadLog(run);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LE(ms.count(), 1000);
}

void ExpectTicksNeverEarly(const ZunoRun& run, int seconds) {
  // The passes of the first second handle the window's first messages before their ticks: a tick
  // counts from the reading before them, so its guest code runs later than its time.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  uint32_t first = 0;
  ASSERT_TRUE(ReadZunoMemory(run, 0x33FF8, &first, sizeof first));
  // The counter's rate against the monotonic clock, over the whole run.
  auto clockStart = std::chrono::steady_clock::now();
  uint64_t counterStart = __rdtsc();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double counterNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - clockStart).count() /
                     double(__rdtsc() - counterStart);
  uint32_t count = 0;
  ASSERT_TRUE(ReadZunoMemory(run, 0x33FF8, &count, sizeof count));
  ASSERT_LE(count, 500u);
  ASSERT_GT(count, first + 20) << ReadLog(run);
  std::vector<uint64_t> stamps(count);
  ASSERT_TRUE(ReadZunoMemory(run, 0x32E00, stamps.data(), count * sizeof(uint64_t)));
  std::vector<double> intervals;
  for (uint32_t i = first + 1; i < count; ++i) intervals.push_back(double(stamps[i] - stamps[i - 1]) * counterNs / 1e6);
  // Guest code runs a moment after its pass read the clock; a machine that delays it (another
  // program took the processor) makes its stamp late, and the intervals after it short by as much
  // (one or several, as the delays of the stamps that follow undo it). Ticks on time are 30 ms
  // apart: measured from the least late stamp before it, a tick on time is never less than 30 ms
  // a tick, one that came early is. A millisecond is allowed for the counter's rate and for the
  // least late stamp's own delay after its clock reading: a tick 0.41 ms "early" was seen under
  // Wine at load 40, where a host whose ticks come early falls further behind with every tick.
  double lateness = 0, leastLateness = 0, closest = 1e9;
  for (size_t i = 0; i < intervals.size(); ++i) {
    lateness += intervals[i] - 30.0;
    closest = std::min(closest, lateness - leastLateness);
    EXPECT_GE(lateness, leastLateness - 1.0)
        << "a tick came early: " << intervals[i] << " ms after the one before, " << leastLateness - lateness
        << " ms before its time";
    leastLateness = std::min(leastLateness, lateness);
  }
  std::sort(intervals.begin(), intervals.end());
  double median = intervals[intervals.size() / 2], p99 = intervals[intervals.size() * 99 / 100];
  double lowerQuartile = intervals[intervals.size() / 4];
  std::printf("%zu tick intervals: min %.3f ms, lower quartile %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms; "
              "the tick nearest to early came %.3f ms after its time\n",
              intervals.size(), intervals.front(), lowerQuartile, median, p99, intervals.back(), closest);
  // No bound on the shortest interval: after a delayed tick it is short by the delay, which the
  // check above allows; a tick that came early fails there. The schedule keeps 30 ms: a quarter
  // of the ticks or more come within a millisecond of their time. Not the median: a busy
  // machine (or X server) delays half the ticks of a host that keeps 30 ms (31.3 ms at load 28,
  // with a lower quartile of 30.14), where a host whose every wait runs long shows it here too.
  EXPECT_NEAR(lowerQuartile, 30.0, 1.0);
}

void ExpectNoticesOverThePicture(const ZunoRun& run, int firstTimeoutMs) {
  std::vector<uint8_t> screen = EveryByteScreen();
  ASSERT_EQ(WaitForPicture(run.window, screen.data(), firstTimeoutMs), "");
  WriteProgram(run, "mov eax, 1\nmvo eax, 2\nret\n");
  ASSERT_TRUE(WaitForLog(run, "err = ", 5000)) << ReadLog(run);
  EXPECT_EQ(WaitForPictureWithBand(run.window, screen.data(), 3000), "") << "after the failed save";
  WriteProgram(run, "jmp [0x30030]\n");
  ASSERT_TRUE(WaitForLog(run, "size = 6", 5000)) << ReadLog(run);
  EXPECT_EQ(WaitForPicture(run.window, screen.data(), 3000), "") << "after the good save";
  // Proven by a tick, the blitting program is the one a fault goes back to.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  WriteProgram(run, "cmp ecx, 0\njne Done\nmov rax, [0x10]\nDone:\nret\n");
  ASSERT_TRUE(WaitForLog(run, "rollback = previous program", 5000)) << ReadLog(run);
  EXPECT_EQ(WaitForPictureWithBand(run.window, screen.data(), 3000), "") << "after the fault";
}

void ExpectNoNoticeWithNoOverlay(const ZunoRun& run, int firstTimeoutMs) {
  std::vector<uint8_t> screen = EveryByteScreen();
  ASSERT_EQ(WaitForPicture(run.window, screen.data(), firstTimeoutMs), "");
  WriteProgram(run, "mvo eax, 2\nret\n");
  ASSERT_TRUE(WaitForLog(run, "err = ", 5000)) << ReadLog(run);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ComparePicture(ReadPicture(run.window), screen.data()), "");
}
