// The last good program, and the rollback to it.
#include "loader/last_good_program.h"

#include <cstring>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/code_placement.h"
#include "loader/reload_log.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"

static uint8_t goodCode[CodeAreaSize];
static std::vector<CodeSpan> goodSpans;
static std::vector<CodeLabel> goodLabels;
static std::string goodText;
static bool haveGood;

// The program now in CodeArea.
static bool currentPlaced;       // a load placed it (CodeArea is not just the zeros of the start)
static bool currentStopped;      // it has faulted or hung since
static bool currentGood;         // it is the good program, put back by a rollback
static uint64_t currentLoadTicks;  // ticksDelivered at its load

static bool sizeLineOwed;
static uint64_t owedSize;

void OweSizeLine(uint64_t size) {
  owedSize = size;
  sizeLineOwed = true;
}

void PrintOwedSizeLine() {
  if (!sizeLineOwed) return;
  sizeLineOwed = false;
  LogCodeSize(owedSize);
}

static bool CurrentProven() {
  return currentPlaced && !currentStopped && (currentGood || ticksDelivered > currentLoadTicks);
}

void KeepProvenProgram() {
  if (!CurrentProven()) return;
  // CodeArea as it ran: a program that rewrites its own code comes back as it left itself.
  std::memcpy(goodCode, GuestBytes(CodeArea), CodeAreaSize);
  goodSpans = codeSpans;
  goodLabels = codeLabels;
  goodText = codeText;
  haveGood = true;
}

void NoteNewProgram(uint64_t size) {
  if (size == 0) return;
  currentPlaced = true;
  currentStopped = false;
  currentGood = false;
  currentLoadTicks = ticksDelivered;
}

bool ProgramPlaced() { return currentPlaced; }

bool RollBackToGoodProgram() {
  bool proven = CurrentProven();
  currentStopped = true;
  // The good program itself stopped (it may rely on data that a newer one changed): nothing is
  // left to go back to, and events are held as after any fault.
  if (proven) haveGood = false;
  if (!haveGood) return false;
  codeSpans = goodSpans;
  codeLabels = goodLabels;
  codeText = goodText;
  PlaceProgram({goodCode, CodeAreaSize, &codeSpans, &codeLabels, codeText.c_str(), CodeFileNameForDebugger()});
  StoreHostCallAddresses();
  currentStopped = false;
  currentGood = true;
  ReleaseGuestHold();
  PrintOwedSizeLine();
  LogRollback();
  RegisterPlacedProgram();
  return true;
}
