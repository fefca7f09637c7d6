// The wake timer over a waitable timer: setting it is one system call.
#include <windows.h>

#include "platform/wake_timer.h"

static HANDLE wakeTimer;

bool CreateWakeTimer() {
  wakeTimer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  return wakeTimer != nullptr;
}

void SetWakeTimer(uint32_t milliseconds) {
  if (!wakeTimer) return;
  LARGE_INTEGER due;
  due.QuadPart = -(LONGLONG)milliseconds * 10000 - 1;  // relative, in 100 ns
  SetWaitableTimer(wakeTimer, &due, 0, nullptr, nullptr, FALSE);
}

void WaitWakeTimer() { WaitForSingleObject(wakeTimer, INFINITE); }
