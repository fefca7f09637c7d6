// Assembly speed through AssembleSource, as a reload runs it: from SourceArea into CodeArea.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "guest_area.h"
#include "loader/assemble.h"
#include "machine/guest_map.h"

namespace {

std::string ReadProgram(const char* name) {
  std::ifstream in(std::string(ZUNO_ASM_PROGRAMS_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void AssembleProgram(benchmark::State& state, const std::string& text) {
  if (!MapGuestArea()) {
    state.SkipWithError("0x30000 is taken");
    return;
  }
  const char* source = PutSource(text);
  uint64_t size = 0;
  for (auto _ : state) {
    size = CodeAreaSize;
    const char* error = AssembleSource(source, size);
    if (error) {
      state.SkipWithError(error);
      return;
    }
    benchmark::DoNotOptimize(size);
  }
  state.counters["codeBytes"] = double(size);
  state.counters["textBytes"] = double(text.size());
}

void BM_Varied8k(benchmark::State& state) { AssembleProgram(state, ReadProgram("varied_8k.s")); }
void BM_Paint(benchmark::State& state) { AssembleProgram(state, ReadProgram("paint.s")); }
void BM_Example(benchmark::State& state) { AssembleProgram(state, ExampleProgramText()); }

BENCHMARK(BM_Varied8k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Example)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
