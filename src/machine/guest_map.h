// The fixed map of guest memory. Guest programs hard-code every address here:
// nothing in this file may ever move.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/host_call_list.h"

constexpr uintptr_t guestMemoryBase = 0x30000;
constexpr size_t GuestMemorySize = 0x8000;
constexpr int32_t screenWidth = 128;
constexpr int32_t screenHeight = 72;

// Areas
constexpr uintptr_t SystemArea = guestMemoryBase + 0x0000;  // 256 bytes
constexpr uintptr_t Screen = guestMemoryBase + 0x0100;      // 128 x 72 pixel bytes
constexpr size_t ScreenSize = screenWidth * screenHeight;   // 9216
constexpr uintptr_t FontGlyphs = guestMemoryBase + 0x2500;  // 96 glyphs of 24 bytes
constexpr size_t FontGlyphsSize = 96 * 24;                  // 2304
constexpr uintptr_t FreeArea = guestMemoryBase + 0x2E00;    // 4608 bytes left to guests
constexpr uintptr_t CodeArea = guestMemoryBase + 0x4000;
constexpr size_t CodeAreaSize = 8192;
constexpr uintptr_t SourceArea = guestMemoryBase + 0x6000;
constexpr size_t SourceAreaSize = 8192;

// SystemArea fields
constexpr uintptr_t tickCountAddress = guestMemoryBase + 0x00;    // u32
constexpr uintptr_t mouseXAddress = guestMemoryBase + 0x06;       // u8
constexpr uintptr_t mouseYAddress = guestMemoryBase + 0x07;       // u8
constexpr uintptr_t keyBitsAddress = guestMemoryBase + 0x10;      // 32 bytes, one bit per key
// u64 each, the address of a host function's thunk: blitAddress (0x30030), fullscreenAddress, ...
#define ZUNO_HOST_CALL_FIELD(Name, field, offset, function) \
  constexpr uintptr_t field##Address = guestMemoryBase + offset;
ZUNO_HOST_CALLS(ZUNO_HOST_CALL_FIELD)
#undef ZUNO_HOST_CALL_FIELD

// Set once by InitGuestMemory: guestMemoryBase + 0x4000.
extern uintptr_t guestEntry;

inline uint8_t* GuestBytes(uintptr_t address) { return reinterpret_cast<uint8_t*>(address); }
