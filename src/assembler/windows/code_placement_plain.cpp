// Windows debuggers read no objects handed over at run time: the code is only placed.
#include <cstring>

#include "assembler/code_placement.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "machine/placed_code.h"

void PlaceProgram(const PlacedProgram& program) {
  std::memcpy(GuestBytes(CodeArea), program.code, size_t(program.size));
  NotePlacedCode(program.code, program.size);
}

void RegisterPlacedProgram() {}

bool PlacedUnderDebugger() { return false; }
