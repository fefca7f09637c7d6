// The band that carries a window notice over the bottom of the view: where it lies, and its
// pixel bytes in the built-in font. The font is drawn at half the picture's scale, so that two
// lines hold a whole diagnostic at any window size and its pixels stay whole window pixels.
#pragma once
#include <cstdint>
#include <string>

#include "display/screen_layout.h"

constexpr int32_t NoticeBandMaxWidth = 384;  // texels across: 128 x 3 at scale 3, the widest
constexpr int32_t NoticeBandMaxRows = 15;    // two lines of 6, a texel row above, between, below
constexpr uint8_t NoticeInk = 0xFF;          // yellow, the brightest pixel byte
constexpr uint8_t NoticeBackground = 0x00;

struct NoticeBand {
  int32_t texelSize;   // window pixels per texel: half the scale, at least 1
  int32_t texelWidth;  // texels across the band
  int32_t rows;        // texel rows: 8 for one line, 15 for two
  int32_t columns;     // characters per line
  int32_t x, y;        // top-left corner in window pixels, from the view's top-left corner
  int32_t width, height;
  std::string lines[2];
};

// The band for `text` over the view of `layout`: as wide as the view (within a texel), at its
// bottom.
NoticeBand LayoutNoticeBand(const ScreenLayout& layout, const std::string& text);
// The band of a short status: one line as wide as its text (no wider than the view), at the
// bottom right corner of the view.
NoticeBand LayoutStatusBand(const ScreenLayout& layout, const std::string& text);

// At most two lines of `columns` characters, broken at spaces where a word fits; what does not
// fit ends the second line in "...". Characters the font lacks show as '?'.
void WrapNotice(const std::string& text, int32_t columns, std::string lines[2]);

// band.texelWidth x band.rows pixel bytes, row after row: the background with the lines in ink.
void DrawNoticeBand(const NoticeBand& band, uint8_t* bytes);

// The band that the window shows now over the view of `layout`, or null when there is none (no
// notice and no status, or notices turned off): the notice's band, with the status first when
// there is one, else the status band. Laid out again only when the notice or the view's size has
// changed since the last call; *changed then says that a renderer must upload it again.
const NoticeBand* ShownNoticeBand(const ScreenLayout& layout, bool* changed);
