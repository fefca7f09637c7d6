// zuno-as -o against a load of the same text: the code file holds exactly the bytes that land at
// 0x34000, the code size of them and not the padded area.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "run_program.h"
#include "file_steps.h"

namespace {

void IgnoreEventLoad(uint32_t, uint32_t) {}

TEST(ZunoAsCodeFile, HoldsWhatALoadPutsIntoCodeArea) {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  GuestEventThunks[SlotLoad] = IgnoreEventLoad;  // the code is only placed, not run
  std::string folder = MakeTempFolder();
  programFilePath = folder + "/kelp.s";
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZUNO_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".s") continue;
    SCOPED_TRACE(entry.path().filename().string());
    examples++;
    const std::string codeFile = folder + "/code.bin";
    ProgramRun run = RunProgram(ZUNO_AS, {"--quiet", "-o", codeFile, entry.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string written = ReadFile(codeFile);
    EXPECT_EQ(run.out, "size = " + std::to_string(written.size()) + "\n");
    ASSERT_FALSE(written.empty());
    std::memset(GuestBytes(CodeArea), 0xCC, CodeAreaSize);
    WriteFile(programFilePath, ReadFile(entry.path().string()));
    LoadProgram(programFilePath);
    std::fflush(stdout);
    EXPECT_EQ(std::memcmp(GuestBytes(CodeArea), written.data(), written.size()), 0);
    EXPECT_EQ(GuestBytes(CodeArea)[written.size()], 0xCC) << "the load placed more than the code file holds";
  }
  EXPECT_GT(examples, 0) << "the examples folder was not found";
  RemoveTree(folder);
}

}  // namespace
