// The band's own font: 5 x 7 glyphs (descenders one row lower) for the codes 32-126, the shapes
// of the classic 5 x 7 character ROMs. The guest's 4 x 6 font is too narrow for M, N and W to
// read; this one is the host's alone and never reaches guest memory.
#pragma once
#include <cstdint>

constexpr int NoticeGlyphWidth = 5, NoticeGlyphHeight = 8;  // rows 0-6, row 7 for descenders

// Row `row` (0-7) of the glyph of `c`: bit 4 is the leftmost column. '?' for codes it lacks.
uint8_t NoticeGlyphRow(char c, int row);
