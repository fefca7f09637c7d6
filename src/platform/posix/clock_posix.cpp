// The host's clocks: CLOCK_MONOTONIC in nanoseconds, and in milliseconds for the guest.
#include <time.h>

#include "platform/process.h"

uint64_t ClockNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000000000 + (uint64_t)now.tv_nsec;
}

uint32_t TickCountNow() { return TickCountAt(ClockNanoseconds()); }
