#pragma once
#include <cstdint>

// 36 rows of 64 bytes, 0 or 1: a 16 x 6 grid of 4 x 6 glyphs for the codes 32-127.
extern const uint8_t FontBitmap[36 * 64];

// Writes all 2304 bytes of FontGlyphs (0xF0 ink, 0x00 background) from FontBitmap.
void ExpandFont();
