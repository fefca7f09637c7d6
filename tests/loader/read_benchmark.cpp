// What a load's read of the program file costs, and what finding out who can change the file
// and its folder adds to it (every save pays both).
#include <benchmark/benchmark.h>

#include "loader/program_text.h"
#include "file_steps.h"

namespace {

struct ProgramFolder {
  std::string folder = MakeTempFolder();
  std::string file = folder + "/kelp.s";
  ProgramFolder() { WriteFile(file, std::string(2000, ';') + "\nret\n"); }
  ~ProgramFolder() { RemoveTree(folder); }
};

void ReadOnly(benchmark::State& state) {
  ProgramFolder program;
  static char text[ProgramTextLimit + 1];
  for (auto _ : state) {
    uint64_t length = 0;
    std::string error;
    benchmark::DoNotOptimize(ReadProgramText(program.file, text, &length, &error));
  }
}
BENCHMARK(ReadOnly);

void ReadAndJudge(benchmark::State& state) {
  ProgramFolder program;
  static ProgramFileRead file;
  for (auto _ : state) {
    ReadProgramFile(program.file, &file);
    benchmark::DoNotOptimize(file.read);
  }
}
BENCHMARK(ReadAndJudge);

}  // namespace

BENCHMARK_MAIN();
