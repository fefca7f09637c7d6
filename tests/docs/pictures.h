// The documentation's pictures, drawn from the host's own tables: the pixel colour table of the
// display and FontGlyphs as InitGuestMemory leaves it. InitGuestMemory must have run.
#pragma once
#include <cstdint>

#include "png_file.h"

// Screen (9216 pixel bytes), every pixel a scale x scale block in its displayed colour.
Image ScreenImage(const uint8_t* screen, int scale);

// The 256 pixel bytes as a 16 x 16 chart: row = high nibble (red), column = low nibble (green),
// labelled with hex digits in the built-in font.
Image ColourChart();

// The 96 glyphs of FontGlyphs in a 16 x 6 grid, labelled in hex: the code of a glyph is its row
// label plus its column label (row 20, column 1: 0x21, '!').
Image FontSheet();
