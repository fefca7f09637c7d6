// Ticks while the user drags or sizes the window, or opens its system menu: Windows then runs a
// loop of its own inside DefWindowProc (between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE, or
// WM_ENTERMENULOOP and WM_EXITMENULOOP) and the main loop waits. Wine moves
// windows through the X window manager and never runs that loop, so it is entered here as the
// system does: WM_ENTERSIZEMOVE, a loop that only dispatches, WM_EXITSIZEMOVE. A real window in
// run_under_wine.sh's X server.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <thread>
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

TEST(ModalLoop, TicksGoOnWhileTheWindowIsMovedOrSizedOrItsMenuIsOpenAndStopWithTheLoop) {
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

  // The system menu, as the keyboard opens it (Alt+Space), for 1.5 s: Wine runs this loop itself,
  // inside the system command. WM_CANCELMODE, dispatched by the menu's loop, closes it.
  std::thread closer([] {
    Sleep(1500);
    PostMessageW(MainWindow, WM_CANCELMODE, 0, 0);
  });
  SendMessageW(MainWindow, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  closer.join();
  size_t inMenu = deltas.size() - during;
  EXPECT_GE(inMenu, 35u) << "the system menu stopped the ticks";
  uint32_t longest = 0;
  for (size_t i = during + 1; i < deltas.size(); ++i) longest = std::max(longest, deltas[i]);
  // The interval and a timer that a busy machine runs late: 33-39 ms seen under load, 72 ms beside
  // the other Wine tests at load 40; without the timer the gap is the whole menu.
  EXPECT_LE(longest, 5 * TickInterval);
  std::printf("[ figures  ] %zu ticks in a 1.5 s system menu, the longest gap %u ms\n", inMenu, longest);
  DispatchOnly(200);
  EXPECT_EQ(deltas.size(), during + inMenu) << "ticks after the menu closed";
  DestroyWindow(MainWindow);
  PumpMessages();
}

}  // namespace
