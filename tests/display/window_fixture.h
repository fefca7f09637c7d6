// What the window tests of both hosts (zuno under Xvfb, zuno.exe under Wine) and the trouble
// tests share: the guest fixtures, a test fixture with one zuno run, and the steps that drive
// echo_events.s the same way on either host.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_harness.h"

// The text of tests/display/guests/`name`.
std::string Guest(const char* name);

// One zuno run a test, on an Xvfb with openbox that the suite shares.
class ZunoWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void TearDown() override;

  void Start(const char* guest);
  int ByteAt(int x, int y);
  bool WaitForByte(int x, int y, int want, int timeoutMs = 3000);

  int startTimeoutMs = 10000;  // zuno.exe under Wine takes longer to show its window
  ZunoRun run;
};

// Alt+Enter, as a user types it: Alt down, Enter down and up, Alt up.
void PressAltEnter();

// Steps over echo_events.s in `run`'s window; assertions that fail end the step (wrap the call
// in ASSERT_NO_FATAL_FAILURE to end the test too).
struct KeyCase {
  unsigned long keysym;
  int virtualKey;
};
// Each key down, then up: its virtual-key code, its keyBits bit set while it is down only.
// `count` is echo_events.s's key-event count before, and after, two a key.
void ExpectKeysReachTheGuest(const ZunoRun& run, const std::vector<KeyCase>& keys, int* count);
// A held A is let go when the window loses the focus; A is still held (in X) after the step.
void ExpectFocusLossReleasesA(const ZunoRun& run);
// In a 700 x 400 window (scale 5, the view at (30, 20)): moves within a Screen pixel or over the
// margins deliver nothing, a move to a new pixel one event, then every button and the wheel.
// `n` is the mouse-event count before the wheel's two events.
void ExpectMouseMovesButtonsAndWheel(const ZunoRun& run, int* n);
// Moves to the middle of Screen pixel (column, row) of that window.
void MoveToScreenPixel(const ZunoRun& run, int column, int row);
// What every_byte.s and every_byte_each_tick.s show: byte i holds i * 37 mod 256.
std::vector<uint8_t> EveryByteScreen();
// The window shows that Screen at 640 x 360, then at each of `sizes` (each wait `timeoutMs`).
void ExpectEveryByteAtEachSize(const ZunoRun& run, const std::vector<ClientArea>& sizes, int timeoutMs);
// every_byte_once.s, then a save that does not assemble: a notice band over the old picture; a
// save that only blits shows the picture whole again (Screen never held the band); a save that
// faults on its load: the band again, over the program it went back to.
void ExpectNoticesOverThePicture(const ZunoRun& run, int firstTimeoutMs);
// Started with --no-overlay on every_byte_once.s: a save that does not assemble leaves the
// picture as it was.
void ExpectNoNoticeWithNoOverlay(const ZunoRun& run, int firstTimeoutMs);
// fill_green.s shows green (within `firstTimeoutMs`); saving fill_red.s shows red within 1 s.
void ExpectAnEditShowsWithinASecond(const ZunoRun& run, int firstTimeoutMs);
// tick_times.s keeps the time stamp counter of every tick; after `seconds`, read from the
// process's memory: no interval under 30 ms, the median within 1 ms of 30 (the figures printed).
void ExpectTicksNeverEarly(const ZunoRun& run, int seconds);
