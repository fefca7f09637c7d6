// One event round trip (host -> guest code that only returns -> host) beside a plain indirect
// call of a function that only returns, in the same process.
#include <benchmark/benchmark.h>

#include "guest_code.h"
#include "machine/events.h"
#include "machine/guest_memory.h"

namespace {

__attribute__((noinline)) void ReturnOnly(uint32_t, uint32_t) { asm volatile(""); }

EventEntry volatile plainTarget = ReturnOnly;

void PlainIndirectCall(benchmark::State& state) {
  for (auto _ : state) plainTarget(1, 2);
}
BENCHMARK(PlainIndirectCall);

// Second level only: what the loader calls for EventLoad.
void EventRoundTrip(benchmark::State& state) {
  EventEntry entry = GuestEventThunks[SlotTick];
  for (auto _ : state) entry(30, 2);
}
BENCHMARK(EventRoundTrip);

// First level included: what the main loop calls for a tick (stores tickCount first).
void TickRoundTrip(benchmark::State& state) {
  EventEntry entry = HostHooks[SlotTick];
  for (auto _ : state) entry(30, 2);
}
BENCHMARK(TickRoundTrip);

}  // namespace

int main(int argc, char** argv) {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  PlaceReturningGuest();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
