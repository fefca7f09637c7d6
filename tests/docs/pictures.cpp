/*
 * Builds each picture from solid rectangles: a canvas filled with the margin colour is allocated,
 * blocks coloured from PixelColours are painted over it, and the Image is returned. Gaps and
 * borders are simply canvas left unpainted. Labels go through the same block filler, one block per
 * inked font pixel, so the glyph table must be filled before the chart or the font sheet is drawn.
 */
#include "pictures.h"

#include "display/pixel_colours.h"
#include "machine/font.h"
#include "machine/guest_map.h"

// The margin colour of the window, RGB(17, 17, 17), frames every picture.
constexpr uint32_t marginColour = 0xFF111111;
constexpr uint32_t labelColour = 0xFFBBBBBB;

// Nothing is clipped here: the caller must keep the whole block inside the picture.
static void FillBlock(Image& picture, int x, int y, int width, int height, uint32_t colour) {
  for (int row = y; row < y + height; row++)
    for (int column = x; column < x + width; column++)
      picture.pixels[size_t(row) * picture.width + column] = colour;
}

static const uint8_t* Glyph(char character) { return GlyphBytes(uint8_t(character)); }

// Ink pixels of the glyph in `colour`; background pixels are left as they are.
static void DrawGlyphInk(Image& picture, int x, int y, char character, int scale,
                         uint32_t colour) {
  // A glyph is 24 bytes, 4 columns by 6 rows, stored row by row: byte 9 is column 1, row 2, which
  // at scale 3 lands at x + 3, y + 6.
  const uint8_t* glyph = Glyph(character);
  for (int i = 0; i < 24; i++)
    if (glyph[i]) FillBlock(picture, x + i % 4 * scale, y + i / 4 * scale, scale, scale, colour);
}

static char HexDigit(int value) { return "0123456789ABCDEF"[value & 15]; }

Image ScreenImage(const uint8_t* screen, int scale) {
  Image picture = BlankImage(screenWidth * scale, screenHeight * scale, marginColour);
  for (int y = 0; y < screenHeight; y++)
    for (int x = 0; x < screenWidth; x++)
      FillBlock(picture, x * scale, y * scale, scale, scale,
                PixelColours[screen[y * screenWidth + x]]);
  return picture;
}

Image ColourChart() {
  constexpr int cell = 24, gap = 2, pitch = cell + gap, origin = 24, labelScale = 3;
  Image picture = BlankImage(origin + 16 * pitch, origin + 16 * pitch, marginColour);
  for (int i = 0; i < 16; i++) {
    // Labels are 9 x 15 font pixels (glyph columns 0-2, rows 0-4) at scale 3.
    DrawGlyphInk(picture, origin + i * pitch + 7, 4, HexDigit(i), labelScale, labelColour);
    DrawGlyphInk(picture, 7, origin + i * pitch + 5, HexDigit(i), labelScale, labelColour);
  }
  // Pixel byte 0x35 has high 3 and low 5, so its cell starts at x = 24 + 5 * 26 = 154, y = 24 + 3
  // * 26 = 102.
  for (int high = 0; high < 16; high++)
    for (int low = 0; low < 16; low++)
      FillBlock(picture, origin + low * pitch, origin + high * pitch, cell, cell,
                PixelColours[high << 4 | low]);
  return picture;
}

Image FontSheet() {
  constexpr int scale = 6, gap = 4, cellWidth = 4 * scale, cellHeight = 6 * scale;
  constexpr int originX = 40, originY = 24, labelScale = 3;
  Image picture = BlankImage(originX + 16 * (cellWidth + gap), originY + 6 * (cellHeight + gap),
                                 marginColour);
  for (int column = 0; column < 16; column++)
    DrawGlyphInk(picture, originX + column * (cellWidth + gap) + 7, 4, HexDigit(column),
                 labelScale, labelColour);
  for (int row = 0; row < 6; row++) {
    int y = originY + row * (cellHeight + gap);
    // The first row holds codes from 32 (0x20), hence row + 2.
    DrawGlyphInk(picture, 4, y + 10, HexDigit(row + 2), labelScale, labelColour);
    DrawGlyphInk(picture, 16, y + 10, '0', labelScale, labelColour);
    for (int column = 0; column < 16; column++) {
      const uint8_t* glyph = Glyph(char(32 + 16 * row + column));
      int x = originX + column * (cellWidth + gap);
      // Unlike DrawGlyphInk, this paints zero bytes too, so a glyph's background shows as
      // PixelColours[0], not as margin.
      for (int i = 0; i < 24; i++)
        FillBlock(picture, x + i % 4 * scale, y + i / 4 * scale, scale, scale,
                  PixelColours[glyph[i]]);
    }
  }
  return picture;
}
