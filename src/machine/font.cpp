// The built-in 4 x 6 font: its glyph table, the bitmap made from it, and its expansion into
// FontGlyphs in the pixel format of Screen.
#include "machine/font.h"

#include "machine/guest_map.h"

// One entry per code 32-127: six hex digits, pixel rows 0 (first digit) to 5; in each digit
// 8 is column 0, 4 column 1, 2 column 2 (column 3 stays blank between glyphs).
static constexpr uint32_t GlyphRows[96] = {
    0x000000, 0x044040, 0xAA0000, 0x0EEE00, 0x4E86E4, 0x824820, 0x0EACE0, 0x440000,  // 32-39
    0x244420, 0x422240, 0x0A4A00, 0x04E400, 0x000048, 0x00E000, 0x000040, 0x024480,  // 40-47
    0x04AA40, 0x0C44E0, 0x0C24E0, 0x0E62E0, 0x0AAE20, 0x0EC2C0, 0x0E8EE0, 0x0E2220,  // 48-55
    0x0EEAE0, 0x0EA6C0, 0x008080, 0x004048, 0x024200, 0x0E0E00, 0x084800, 0x0EA020,  // 56-63
    0x4EA860, 0x4AEAA0, 0xCACAC0, 0x688860, 0xCAAAC0, 0xE8C8E0, 0xE8C880, 0x68AA60,  // 64-71
    0xAAEAA0, 0xE444E0, 0xE444C0, 0xACCAA0, 0x8888E0, 0xEEEAA0, 0xCAAAA0, 0xEAAAE0,  // 72-79
    0xEAE880, 0xEAAAC2, 0xEACAA0, 0x68E2C0, 0xE44440, 0xAAAAE0, 0xAAAA40, 0xAAEEE0,  // 80-87
    0xAA4AA0, 0xAA4440, 0xE248E0, 0x644460, 0x084420, 0xC444C0, 0x04A000, 0x0000E0,  // 88-95
    0x084000, 0x04AEA0, 0x0CEAE0, 0x0E88E0, 0x0CAAC0, 0x0EC8E0, 0x0EC880, 0x0E8AE0,  // 96-103
    0x0AEAA0, 0x0E44E0, 0x0E44C0, 0x0ACCA0, 0x0888E0, 0x0EEAA0, 0x0CAAA0, 0x0EAAE0,  // 104-111
    0x0EAE80, 0x0EAE22, 0x0EACA0, 0x0E86E0, 0x0E4440, 0x0AAAE0, 0x0AAA40, 0x0AAEE0,  // 112-119
    0x0A44A0, 0x0AA440, 0x0E68E0, 0x64C460, 0x444444, 0xC464C0, 0x0C6000, 0x04E440,  // 120-127
};

static constexpr std::array<uint8_t, 36 * 64> BuildFontBitmap() {
  std::array<uint8_t, 36 * 64> bitmap{};
  for (int glyph = 0; glyph < 96; ++glyph) {
    for (int r = 0; r < 6; ++r) {
      uint32_t digit = (GlyphRows[glyph] >> (4 * (5 - r))) & 0xF;
      for (int k = 0; k < 4; ++k) bitmap[FontBitmapIndex(32 + glyph, k, r)] = (digit >> (3 - k)) & 1;
    }
  }
  return bitmap;
}

const std::array<uint8_t, 36 * 64> FontBitmap = BuildFontBitmap();

void ExpandFont() {
  uint8_t* out = GuestBytes(FontGlyphs);
  for (int code = 32; code < 128; ++code)
    for (int r = 0; r < 6; ++r)
      for (int k = 0; k < 4; ++k) *out++ = FontBitmap[FontBitmapIndex(code, k, r)] ? 0xF0 : 0x00;
}
