// The host's clocks: QueryPerformanceCounter in nanoseconds, set once against GetTickCount64 so
// that it counts from the system's start as GetTickCount does, and in milliseconds for the guest.
// GetTickCount64 itself moves in steps of the system timer (15.6 ms; 13-17 ms under Wine): too
// coarse to tell whether 30 ms have passed.
#include <windows.h>

#include "platform/process.h"

namespace {
struct ClockOrigin {
  LARGE_INTEGER count, frequency;
  uint64_t nanoseconds;
};

ClockOrigin TakeOrigin() {
  ClockOrigin origin{};
  QueryPerformanceFrequency(&origin.frequency);  // never fails from Windows XP on
  QueryPerformanceCounter(&origin.count);
  origin.nanoseconds = GetTickCount64() * 1000000;
  return origin;
}
}  // namespace

uint64_t ClockNanoseconds() {
  static const ClockOrigin origin = TakeOrigin();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  uint64_t ticks = (uint64_t)(count.QuadPart - origin.count.QuadPart);
  uint64_t frequency = (uint64_t)origin.frequency.QuadPart;
  return origin.nanoseconds + ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

uint32_t TickCountNow() { return TickCountAt(ClockNanoseconds()); }
