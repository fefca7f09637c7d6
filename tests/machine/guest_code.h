// Helpers for tests that run guest code: placing code at 0x34000 and reading what it logged.
#pragma once
#include <asmjit/x86.h>

#include <cstdint>
#include <functional>
#include <string>

#include "machine/guest_map.h"
#include "machine/machine_hooks.h"

// Guest code logs into the free area, which the host never touches.
constexpr uintptr_t LogArea = 0x33000;
constexpr uintptr_t CallCounter = 0x33FF8;  // u32: incremented by guest code that counts its calls

inline uint64_t LogQword(int index) { return reinterpret_cast<volatile uint64_t*>(LogArea)[index]; }
inline uint32_t Calls() { return *reinterpret_cast<volatile uint32_t*>(CallCounter); }
inline asmjit::x86::Mem LogSlot(int index) { return asmjit::x86::qword_ptr(LogArea + 8 * index); }

// Emits guest code; `mark` may be bound at an instruction of interest.
using GuestEmitter = std::function<void(asmjit::x86::Assembler& a, asmjit::Label mark)>;

// Assembles the guest for 0x34000, writes it into CodeArea (the rest zeroed) and releases the
// hold on events. Returns the address of `mark`, or 0 when it was not bound.
uint64_t PlaceGuest(const GuestEmitter& emit);

// Guest code that only returns.
void PlaceReturningGuest();

// Emits guest code that sets `bits` in RFLAGS.
void SetFlagBits(asmjit::x86::Assembler& a, uint32_t bits);

// An address as the fault line shows it: 0x and lower-case hex digits.
std::string Hex(uint64_t value);

// Hands the machine its hooks as they are with `change` made, as a program's main would.
template <typename Change>
void ChangeHooks(Change change) {
  MachineHooks hooks = machineHooks;
  change(hooks);
  SetMachineHooks(hooks);
}

// Zeroes the SystemArea bookkeeping and the free area; puts back default hooks (host calls
// that return 0).
void ResetGuestWorld();
