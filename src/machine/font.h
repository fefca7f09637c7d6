#pragma once
#include <array>
#include <cstdint>

#include "machine/guest_map.h"

// 36 rows of 64 bytes, 0 or 1: a 16 x 6 grid of 4 x 6 glyphs for the codes 32-127, the glyph of
// code 32 + 16 i + j at column 4 j, row 6 i.
extern const std::array<uint8_t, 36 * 64> FontBitmap;

// Where the pixel (column, row) of the glyph of `code` (32-127) is in FontBitmap.
constexpr int FontBitmapIndex(int code, int column, int row) {
  return (6 * ((code - 32) / 16) + row) * 64 + 4 * ((code - 32) % 16) + column;
}

// The 24 pixel bytes (6 rows of 4) of the glyph of `code` (32-127) in FontGlyphs.
inline const uint8_t* GlyphBytes(uint8_t code) { return GuestBytes(FontGlyphs) + 24 * (code - 32); }

// Writes all 2304 bytes of FontGlyphs (0xF0 ink, 0x00 background) from FontBitmap.
void ExpandFont();
