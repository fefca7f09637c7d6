// The band that carries a window notice over the bottom of the view: where it lies, and its
// texels in the band's 5 x 7 font. The texel size follows the view's width: as large as leaves
// 79 columns, so that a bigger window never holds fewer than 640 x 360 does and two lines hold a
// whole diagnostic. Texels are whole window pixels.
#pragma once
#include <cstdint>
#include <string>

#include "display/screen_layout.h"

constexpr int32_t NoticeBandMaxWidth = 950;  // texels across: below 950 pixels, one per pixel
constexpr int32_t NoticeBandMaxRows = 19;    // two lines of 8, a texel row above, between, below
// A band texel is ink or background, shown in colours with blue, which no pixel byte makes: the
// band can never be taken for the program's picture.
constexpr uint8_t NoticeInk = 0xFF;
constexpr uint8_t NoticeBackground = 0x00;
constexpr uint32_t NoticeInkColour = 0xFF99DDFF;         // 0xAARRGGBB: a light sky blue
constexpr uint32_t NoticeBackgroundColour = 0xFF000040;  // a dark navy
inline uint32_t NoticeColour(uint8_t texel) { return texel == NoticeInk ? NoticeInkColour : NoticeBackgroundColour; }

struct NoticeBand {
  int32_t texelSize;   // window pixels per texel
  int32_t texelWidth;  // texels across the band
  int32_t rows;        // texel rows: 10 for one line, 19 for two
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
