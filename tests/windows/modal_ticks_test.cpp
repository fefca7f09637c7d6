// Ticks while the user drags or sizes the window: Windows then runs a loop of its own inside
// DefWindowProc (between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE) and the main loop waits. Wine moves
// windows through the X window manager and never runs that loop, so it is entered here as the
// system does: WM_ENTERSIZEMOVE, a loop that only dispatches, WM_EXITSIZEMOVE. A real window in
// run_under_wine.sh's X server.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "display/window.h"
#include "display/windows/win32_display.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/messages.h"

namespace {

std::vector<uint32_t> deltas;
void RecordTick(uint32_t delta, uint32_t) { deltas.push_back(delta); }

// The system's modal loop, for `milliseconds`: messages dispatched, nothing else.
void DispatchOnly(DWORD milliseconds) {
  ULONGLONG end = GetTickCount64() + milliseconds;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

TEST(ModalLoop, TicksGoOnWhileTheWindowIsMovedOrSizedAndStopWithTheLoop) {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();
  SetupWindow();
  PumpMessages();
  HostHooks[SlotTick] = RecordTick;
  DispatchOnly(200);
  EXPECT_TRUE(deltas.empty()) << "ticks with no modal loop: only the main loop gives them";
  SendMessageW(MainWindow, WM_ENTERSIZEMOVE, 0, 0);
  DispatchOnly(600);
  SendMessageW(MainWindow, WM_EXITSIZEMOVE, 0, 0);
  size_t during = deltas.size();
  // 600 ms: 20 ticks at most; the timer's own period (10 ms, 15.6 ms on Windows' default timer)
  // may leave a tick up to a period late.
  EXPECT_GE(during, 12u);
  EXPECT_LE(during, 21u);
  for (size_t i = 1; i < during; ++i) EXPECT_GE(deltas[i], TickInterval);
  DispatchOnly(200);
  EXPECT_EQ(deltas.size(), during) << "ticks after WM_EXITSIZEMOVE";
  DestroyWindow(MainWindow);
  PumpMessages();
}

}  // namespace
