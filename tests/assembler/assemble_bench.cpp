// Assembly speed through AssembleSource, as a reload runs it before its size line: from SourceArea
// into CodeArea. The object for a debugger, made once the load's log is out, and the whole
// placement with it, are measured alone.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "guest_area.h"
#include "assembler/assemble.h"
#include "assembler/code_placement.h"
#include "assembler/debug_object.h"
#include "machine/guest_map.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadProgram(const char* name) { return ReadFile(std::string(ZUNO_ASM_PROGRAMS_DIR) + "/" + name); }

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

// The example program 18 times over (7974 bytes), labels renamed apart: an 8 KB text as guest
// programs are written, with comments and blank lines, rather than one instruction per 17 bytes.
std::string ExampleEighteenTimes() {
  std::string text;
  for (int copy = 0; copy < 18; copy++) {
    std::string part = ExampleProgramText();
    for (const char* label : {"MouseDown", "MouseUp", "Skip"}) {
      std::string name(label);
      for (size_t at = part.find(name); at != std::string::npos; at = part.find(name, at + name.size() + 2))
        part.insert(at + name.size(), {char('0' + copy / 10), char('0' + copy % 10)});
    }
    text += part;
  }
  return text;
}

// The reload benchmark's texts (tests/loader/reload_benchmark.py): "ret", then "nop ; padding"
// lines to about `size` bytes. What their reloads spend beyond the assembly is the rest.
std::string PaddedText(size_t size) {
  std::string text = "ret\n";
  while (text.size() + 14 + 2 < size) text += "nop ; padding\n";
  return text + std::string(size > text.size() + 1 ? size - text.size() - 1 : 0, ';') + "\n";
}

void BM_Padded(benchmark::State& state) { AssembleProgram(state, PaddedText(size_t(state.range(0)))); }

void BM_Varied8k(benchmark::State& state) { AssembleProgram(state, ReadProgram("varied_8k.s")); }
// SSE, AVX and AVX-512 with an address in most statements: masks, broadcasts, gathers, segments.
void BM_Simd8k(benchmark::State& state) { AssembleProgram(state, ReadProgram("simd_8k.s")); }
// A label on every other line: globals, locals, jumps both ways, labels inside addresses.
void BM_Labels8k(benchmark::State& state) { AssembleProgram(state, ReadProgram("labels_8k.s")); }
void BM_Bounce(benchmark::State& state) {
  AssembleProgram(state, ReadFile(std::string(ZUNO_EXAMPLES_DIR) + "/bounce.s"));
}
void BM_Example8k(benchmark::State& state) { AssembleProgram(state, ExampleEighteenTimes()); }
void BM_Paint(benchmark::State& state) { AssembleProgram(state, ReadProgram("paint.s")); }
void BM_Example(benchmark::State& state) { AssembleProgram(state, ExampleProgramText()); }

// What a load adds for a debugger: the object of the assembled program and the whole placement
// (with no debugger attached: the object, its registration and the copy into CodeArea).
struct Assembled {
  std::string text;
  std::vector<uint8_t> code = std::vector<uint8_t>(CodeAreaSize);
  std::vector<CodeSpan> spans;
  std::vector<CodeLabel> labels;
  uint64_t size = 0;
};

bool AssembleForPlacement(benchmark::State& state, const char* name, Assembled* out) {
  out->text = ReadProgram(name);
  if (!AssembleText(out->text.c_str(), CodeArea, out->code.data(), out->code.size(), out->size, nullptr, &out->spans,
                    &out->labels))
    return true;
  state.SkipWithError("does not assemble");
  return false;
}

void BM_DebugObjectVaried8k(benchmark::State& state) {
  Assembled program;
  if (!AssembleForPlacement(state, "varied_8k.s", &program)) return;
  size_t objectBytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> object = BuildDebugObject(
        {program.code.data(), program.size, CodeArea, &program.spans, &program.labels, "kelp.s"}, false);
    objectBytes = object.size();
    benchmark::DoNotOptimize(object.data());
  }
  state.counters["objectBytes"] = double(objectBytes);
}

void BM_PlaceVaried8k(benchmark::State& state) {
  Assembled program;
  if (!MapGuestArea()) {
    state.SkipWithError("0x30000 is taken");
    return;
  }
  if (!AssembleForPlacement(state, "varied_8k.s", &program)) return;
  for (auto _ : state) {
    PlaceProgram({program.code.data(), program.size, &program.spans, &program.labels, program.text.c_str(), "kelp.s"});
    RegisterPlacedProgram();
  }
}

BENCHMARK(BM_Varied8k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Simd8k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Labels8k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bounce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebugObjectVaried8k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceVaried8k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Example8k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Example)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Padded)->Arg(118)->Arg(1024)->Arg(4096)->Arg(8191)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
