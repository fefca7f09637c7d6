#include <gtest/gtest.h>

#include "machine/font.h"
#include "machine/guest_map.h"

namespace {

const uint8_t* Glyph(int code) { return GuestBytes(FontGlyphs + 24 * (code - 32)); }

// Expands into guest memory afresh, so that earlier tests' glyph edits do not matter.
class FontTest : public testing::Test {
 protected:
  void SetUp() override { ExpandFont(); }
};

TEST_F(FontTest, GlyphsMatchTheirRowsAndNothingOutsideIsWritten) {
  // Each glyph as it looks: '#' ink (0xF0), '.' none; the fourth column is always empty.
  struct Case { int code; const char* rows[6]; };
  const Case cases[] = {
      {65, {".#..", "#.#.", "###.", "#.#.", "#.#.", "...."}},   // A
      {36, {".#..", "###.", "#...", ".##.", "###.", ".#.."}},   // $
      {81, {"###.", "#.#.", "#.#.", "#.#.", "##..", "..#."}},   // Q
      {124, {".#..", ".#..", ".#..", ".#..", ".#..", ".#.."}},  // |
      {127, {"....", ".#..", "###.", ".#..", ".#..", "...."}},  // the small cross
  };
  for (const Case& c : cases) {
    for (int r = 0; r < 6; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Glyph(c.code)[4 * r + k], c.rows[r][k] == '#' ? 0xF0 : 0x00)
            << "code " << c.code << " row " << r << " col " << k;
  }
  // The bitmap's own indexing: the glyph of A (65 = 32 + 16 * 2 + 1) is in grid row 2, column 1.
  EXPECT_EQ(FontBitmap[(6 * 2 + 0) * 64 + 4 * 1 + 1], 1);
  EXPECT_EQ(FontBitmap[(6 * 2 + 0) * 64 + 4 * 1 + 0], 0);
  EXPECT_EQ(FontBitmap[(6 * 2 + 2) * 64 + 4 * 1 + 2], 1);
}

TEST_F(FontTest, EdgeCases) {
  for (int i = 0; i < 24; ++i) EXPECT_EQ(GuestBytes(0x32500)[i], 0) << "space byte " << i;
  for (uintptr_t address = 0x32518; address < 0x32530; ++address) {
    bool ink = address == 0x3251D || address == 0x32521 || address == 0x32529;
    EXPECT_EQ(*GuestBytes(address), ink ? 0xF0 : 0x00) << std::hex << address;
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Glyph(127)) + 23, 0x32DFFu);
  EXPECT_EQ(*GuestBytes(0x32DF9), 0xF0);  // row 4 of the small cross, column 1
  for (int code = 32; code < 128; ++code)
    for (int r = 0; r < 6; ++r) EXPECT_EQ(Glyph(code)[4 * r + 3], 0) << "code " << code << " row " << r;
  for (uintptr_t address = FontGlyphs; address < FontGlyphs + FontGlyphsSize; ++address)
    ASSERT_TRUE(*GuestBytes(address) == 0x00 || *GuestBytes(address) == 0xF0) << std::hex << address;
}

}  // namespace
