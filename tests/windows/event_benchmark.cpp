// One event round trip (host -> guest `ret` -> host) beside a plain indirect call, in one process.
// Built, not run by ctest (google benchmark has no Windows build here):
//   tests/windows/run_under_wine.sh build-test-windows wine tests/windows/event_benchmark.exe
#include <chrono>
#include <cstdio>

#include "guest_code.h"
#include "machine/events.h"
#include "machine/guest_memory.h"

[[gnu::noinline]] static void PlainCallee(uint32_t, uint32_t) { asm volatile(""); }

// Nanoseconds per call of `entry`, the best of several runs.
static double TimeCalls(EventEntry volatile& entry, int calls) {
  double best = 1e9;
  for (int run = 0; run < 7; ++run) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) entry(30, 1);
    auto took = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (took / calls < best) best = took / calls;
  }
  return best;
}

int main() {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  PlaceReturningGuest();
  const int calls = 2000000;
  static EventEntry volatile plain = PlainCallee;
  static EventEntry volatile event = HostHooks[SlotTick];
  double plainNs = TimeCalls(plain, calls);
  double eventNs = TimeCalls(event, calls);
  std::printf("plain indirect call: %.2f ns\nevent round trip:    %.2f ns (tick hook, guest ret)\nratio: %.1f\n",
              plainNs, eventNs, eventNs / plainNs);
  return 0;
}
