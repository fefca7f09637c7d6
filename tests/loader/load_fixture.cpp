/*
 * Runs LoadProgram inside the test process and gathers what it did: its output, its EventLoads and
 * the two guest areas. The suite's set-up prepares guest memory once and puts RecordEventLoad into
 * the load slot, so a load is counted and no program code runs. A test takes StateNow before a
 * load and passes it to ExpectUnchanged afterwards to show that nothing was replaced.
 */
#include "load_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"

int eventLoads;
uint32_t eventLoadValues[2];
uint64_t hostCallsAtEventLoad[2];

static void RecordEventLoad(uint32_t a, uint32_t b) {
  eventLoads++;
  eventLoadValues[0] = a;
  eventLoadValues[1] = b;
  // Read during the event, so a test can tell that the host calls were already in place when it
  // came.
  hostCallsAtEventLoad[0] = GuestQword(blitAddress);
  hostCallsAtEventLoad[1] = GuestQword(fullscreenAddress);
}

LoadOutput CapturedLoad(const std::string& folder) {
  // Empties the buffers first, or earlier output would land in the captured files.
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = dup(1), savedErr = dup(2);
  int out = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  LoadProgram(programFilePath);
  // Flushed while 1 and 2 still point at the files; after the restore the text would miss them.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  for (int fd : {out, err, savedOut, savedErr}) close(fd);
  return {ReadFile(folder + "/out"), ReadFile(folder + "/err")};
}

void LoadProgramTest::SetUpTestSuite() {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  // Set after the thunks are filled, so that the fill cannot replace it.
  GuestEventThunks[SlotLoad] = RecordEventLoad;
}

void LoadProgramTest::SetUp() {
  programFilePath = folder + "/kelp.s";
  eventLoads = 0;
}

void LoadProgramTest::TearDown() { RemoveTree(folder); }

LoadOutput LoadProgramTest::Load(const std::string& content) {
  WriteFile(programFilePath, content);
  return CapturedLoad(folder);
}

ProgramState StateNow() {
  // Copies both areas, so a later load cannot alter the saved state.
  return {std::vector<uint8_t>(GuestBytes(SourceArea), GuestBytes(SourceArea) + SourceAreaSize),
          std::vector<uint8_t>(GuestBytes(CodeArea), GuestBytes(CodeArea) + CodeAreaSize), eventLoads};
}

void ExpectUnchanged(const ProgramState& before) {
  ProgramState now = StateNow();
  EXPECT_TRUE(now.source == before.source) << "SourceArea changed";
  EXPECT_TRUE(now.code == before.code) << "CodeArea changed";
  EXPECT_EQ(now.events, before.events) << "EventLoad again";
}
