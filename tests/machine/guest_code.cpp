/*
 * Assembles small x86-64 programs into guest memory for tests and resets the state they share.
 * Placing a program also releases the event hold, so the next event runs the new code.
 */
#include "guest_code.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "machine/events.h"

using namespace asmjit;

uint64_t PlaceGuest(const GuestEmitter& emit) {
  CodeHolder code;
  code.init(Environment(Arch::kX64), CodeArea);
  x86::Assembler a(&code);
  Label mark = a.newLabel();
  emit(a, mark);
  if (code.flatten() != kErrorOk) throw std::runtime_error("flatten failed");
  // Without this, the tail of a longer earlier program would still follow a shorter one.
  std::memset(GuestBytes(CodeArea), 0, CodeAreaSize);
  if (code.copyFlattenedData(GuestBytes(CodeArea), CodeAreaSize, CopySectionFlags::kPadSectionBuffer) != kErrorOk)
    throw std::runtime_error("guest code too large");
  ReleaseGuestHold();
  return code.isLabelBound(mark) ? CodeArea + code.labelOffsetFromBase(mark) : 0;
}

void PlaceReturningGuest() {
  PlaceGuest([](x86::Assembler& a, Label) { a.ret(); });
}

void SetFlagBits(x86::Assembler& a, uint32_t bits) {
  a.pushfq();
  // ORed into the pushed copy, so flags already set stay set.
  a.or_(x86::dword_ptr(x86::rsp), bits);
  a.popfq();
}

std::string Hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", (unsigned long long)value);
  return text;
}

static int ReturnZero() { return 0; }

void ResetGuestWorld() {
  std::memset(GuestBytes(SystemArea), 0, 0x30);
  std::memset(GuestBytes(FreeArea), 0, CodeArea - FreeArea);
  // Starts from a fresh set, so hooks an earlier test changed are dropped.
  MachineHooks hooks;
  hooks.blit = ReturnZero;
  hooks.toggleFullscreen = ReturnZero;
  SetMachineHooks(hooks);
}
