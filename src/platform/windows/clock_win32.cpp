// The host's clocks: QueryPerformanceCounter in nanoseconds, set once against GetTickCount64 so
// that it counts from the system's start as GetTickCount does, and in milliseconds for the guest.
// GetTickCount64 itself moves in steps of the system timer (15.6 ms; 13-17 ms under Wine): too
// coarse to tell whether 30 ms have passed. The platform layer's own GetTickCount has the system
// function's name, so this file declares the three system functions itself.
#include "platform/process.h"

extern "C" __declspec(dllimport) unsigned long long __stdcall GetTickCount64(void);
extern "C" __declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
extern "C" __declspec(dllimport) int __stdcall QueryPerformanceFrequency(long long* frequency);

namespace {
struct ClockOrigin {
  long long count, frequency;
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
  long long count;
  QueryPerformanceCounter(&count);
  uint64_t ticks = (uint64_t)(count - origin.count), frequency = (uint64_t)origin.frequency;
  return origin.nanoseconds + ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

uint32_t GetTickCount() { return TickCountAt(ClockNanoseconds()); }
