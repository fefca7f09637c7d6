// A strict stand-in for the host's side of the guest calling convention, to check that example
// programs keep it: the bridge repairs what a careless guest breaks, so it cannot tell.
#pragma once
#include <cstdint>

// Bits of the result of CallGuestChecked: what the guest did not give back.
constexpr uint32_t LostRbx = 1 << 0, LostRbp = 1 << 1, LostRsi = 1 << 2, LostRdi = 1 << 3,
                   LostR12 = 1 << 4, LostR13 = 1 << 5, LostR14 = 1 << 6, LostR15 = 1 << 7,
                   LostRsp = 1 << 8, LeftDirectionFlag = 1 << 9;

extern "C" {
// Enters the code at 0x34000 exactly as the convention's entry state says (ECX = code,
// EDX = value, RSP + 8 16-aligned, 32 bytes of home space), with marker values in every
// register the guest must preserve; returns the Lost* bits.
uint32_t CallGuestChecked(uint32_t code, uint32_t value);

// Stand-ins for blit and ToggleFullscreen: they count calls, count those made with RSP not a
// multiple of 16 at the call, and scramble every register the convention lets them change.
void CheckedBlit();
void CheckedToggle();
extern uint32_t checkedHostCalls;
extern uint32_t misalignedHostCalls;
}
