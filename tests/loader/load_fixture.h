// LoadProgram in this process over real guest memory: the fixture, the EventLoads it records,
// and guest memory as a load must leave it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_steps.h"

extern int eventLoads;
extern uint32_t eventLoadValues[2];
extern uint64_t hostCallsAtEventLoad[2];  // what 0x30030 and 0x30038 held when EventLoad came

inline uint64_t& GuestQword(uintptr_t address) { return *reinterpret_cast<uint64_t*>(address); }

struct LoadOutput {
  std::string out;
  std::string err;
};

// Runs LoadProgram with stdout and stderr going to files in `folder`.
LoadOutput CapturedLoad(const std::string& folder);

// kelp.s in a fresh folder; EventLoad counted instead of run.
class LoadProgramTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  LoadOutput Load(const std::string& content);

  std::string folder = MakeTempFolder();
};

inline const std::string sep = "============\n";

// SourceArea, CodeArea and the EventLoads so far.
struct ProgramState {
  std::vector<uint8_t> source, code;
  int events;
};
ProgramState StateNow();
void ExpectUnchanged(const ProgramState& before);
