// The wake timer over a timerfd: setting it is one system call, and nothing wakes until it goes off.
#include <errno.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "platform/wake_timer.h"

static int wakeTimer = -1;

bool CreateWakeTimer() {
  wakeTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  return wakeTimer >= 0;
}

void SetWakeTimer(uint32_t milliseconds) {
  if (wakeTimer < 0) return;
  itimerspec due{};
  due.it_value.tv_sec = milliseconds / 1000;
  due.it_value.tv_nsec = (long)(milliseconds % 1000) * 1000000 + (milliseconds ? 0 : 1);  // 0 would disarm
  timerfd_settime(wakeTimer, 0, &due, nullptr);
}

void WaitWakeTimer() {
  uint64_t expirations;
  while (read(wakeTimer, &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
}
