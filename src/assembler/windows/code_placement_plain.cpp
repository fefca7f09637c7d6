// Windows debuggers read no objects handed over at run time: the code is only placed.
#include <cstring>

#include "assembler/code_placement.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"

static std::vector<uint8_t> placed;

void PlaceProgram(const PlacedProgram& program) {
  placed.assign(program.code, program.code + program.size);
  std::memcpy(GuestBytes(CodeArea), program.code, size_t(program.size));
}

const uint8_t* PlacedCode(uint64_t* size) {
  *size = placed.size();
  return placed.data();
}

void ForgetPlacedPrograms() {}
