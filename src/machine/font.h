#pragma once
#include <array>
#include <cstdint>

// 36 rows of 64 bytes, 0 or 1: a 16 x 6 grid of 4 x 6 glyphs for the codes 32-127. The glyph of
// code 32 + 16 i + j has its pixel (column k, row r) at index (6 i + r) * 64 + 4 j + k.
extern const std::array<uint8_t, 36 * 64> FontBitmap;

// Writes all 2304 bytes of FontGlyphs (0xF0 ink, 0x00 background) from FontBitmap.
void ExpandFont();
