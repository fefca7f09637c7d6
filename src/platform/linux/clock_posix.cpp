// The host's millisecond clock.
#include <time.h>

#include "platform/process.h"

uint32_t GetTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000;
  // The cast keeps the low 32 bits: the count wraps after about 49.7 days.
  return (uint32_t)ms;
}
