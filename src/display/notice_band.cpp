/*
 * Turns the notice and status texts into a placed band and its pixel bytes. ShownNoticeBand picks
 * the text, has it wrapped and measured, and keeps the result until the version or the view size
 * differs. DrawNoticeBand then fills a buffer from that band, which must hold texelWidth x rows
 * bytes.
 */
#include "display/notice_band.h"

#include <algorithm>
#include <cstring>

#include "display/notice_font.h"
#include "machine/window_notice.h"

constexpr int32_t CellWidth = NoticeGlyphWidth + 1, LineHeight = NoticeGlyphHeight + 1;
// The texels of 79 columns and the margin before the first.
constexpr int32_t TexelsFor79Columns = 79 * CellWidth + 1;

NoticeBand LayoutNoticeBand(const ScreenLayout& layout, const std::string& text) {
  NoticeBand band;
  // A view 1280 wide gets 1280 / 475 = 2 pixels per texel, so 640 texels and 639 / 6 = 106
  // columns. The max keeps a view under 475 from a zero divisor.
  band.texelSize = std::max(1, layout.viewWidth / TexelsFor79Columns);
  band.texelWidth = std::min(NoticeBandMaxWidth, layout.viewWidth / band.texelSize);
  band.columns = (band.texelWidth - 1) / CellWidth;
  WrapNotice(text, band.columns, band.lines);
  band.rows = band.lines[1].empty() ? LineHeight + 1 : NoticeBandMaxRows;
  band.width = band.texelWidth * band.texelSize;
  band.height = band.rows * band.texelSize;
  band.x = (layout.viewWidth - band.width) / 2;
  band.y = layout.viewHeight - band.height;
  return band;
}

NoticeBand LayoutStatusBand(const ScreenLayout& layout, const std::string& text) {
  NoticeBand band = LayoutNoticeBand(layout, text);
  band.lines[1].clear();
  int32_t fitted = 1 + CellWidth * int32_t(band.lines[0].size());
  band.texelWidth = std::min(band.texelWidth, fitted);
  band.rows = LineHeight + 1;
  band.width = band.texelWidth * band.texelSize;
  band.height = band.rows * band.texelSize;
  band.x = layout.viewWidth - band.width;
  band.y = layout.viewHeight - band.height;
  return band;
}

static std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    // Where char is signed, bytes above 127 are negative and become '?' through c < 32.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    else if (c < 32 || c > 126) c = '?';
  }
  return shown;
}

// The longest start of `text` that fits `columns`, ending before a space where one is found.
static size_t FittingPart(const std::string& text, size_t columns) {
  if (text.size() <= columns) return text.size();
  // Searching from index `columns` itself counts a space just after a full line: "hello world" at
  // 5 columns breaks after "hello". A space at 0 would leave the line empty, so the text is cut at
  // `columns` instead.
  size_t space = text.rfind(' ', columns);
  return space == std::string::npos || space == 0 ? columns : space;
}

void WrapNotice(const std::string& text, int32_t columns, std::string lines[2]) {
  lines[0].clear();
  lines[1].clear();
  if (columns <= 0) return;
  std::string rest = Printable(text);
  size_t first = FittingPart(rest, size_t(columns));
  lines[0] = rest.substr(0, first);
  rest.erase(0, first);
  size_t next = rest.find_first_not_of(' ');
  // A rest of nothing but spaces goes entirely, which keeps the band one line high.
  rest.erase(0, next == std::string::npos ? rest.size() : next);
  if (rest.size() <= size_t(columns)) {
    lines[1] = rest;
  } else {
    // 79 columns keep 76 characters and the dots; below 3 the dots themselves are cut to fit.
    size_t kept = columns > 3 ? size_t(columns) - 3 : 0;
    lines[1] = rest.substr(0, kept) + std::string("...").substr(0, size_t(columns) - kept);
  }
}

static void DrawGlyph(char c, uint8_t* topLeft, int32_t pitch) {
  for (int r = 0; r < NoticeGlyphHeight; r++) {
    uint8_t bits = NoticeGlyphRow(c, r);
    for (int k = 0; k < NoticeGlyphWidth; k++)
      if (bits & (0x10 >> k)) topLeft[r * pitch + k] = NoticeInk;
  }
}

void DrawNoticeBand(const NoticeBand& band, uint8_t* bytes) {
  std::memset(bytes, NoticeBackground, size_t(band.texelWidth) * size_t(band.rows));
  for (int line = 0; line < 2; line++) {
    const std::string& text = band.lines[line];
    uint8_t* row = bytes + size_t(1 + line * LineHeight) * size_t(band.texelWidth);
    for (size_t i = 0; i < text.size() && int32_t(i) < band.columns; i++)
      DrawGlyph(text[i], row + 1 + CellWidth * i, band.texelWidth);
  }
}

const NoticeBand* ShownNoticeBand(const ScreenLayout& layout, bool* changed) {
  static NoticeBand band;
  static uint32_t version;
  static int32_t viewWidth, viewHeight;
  static bool laidOut;
  *changed = false;
  // Set before the early return, so a version counts as shown even when no band results.
  windowNoticeShownVersion = windowNoticeVersion;  // asked for by every frame presented
  if (!windowNoticeEnabled || (windowNotice.empty() && windowStatus.empty())) return nullptr;
  // The texts are not compared: a change of either is noticed only through windowNoticeVersion.
  if (!laidOut || version != windowNoticeVersion || viewWidth != layout.viewWidth ||
      viewHeight != layout.viewHeight) {
    if (windowNotice.empty()) band = LayoutStatusBand(layout, windowStatus);
    else if (windowStatus.empty()) band = LayoutNoticeBand(layout, windowNotice);
    else band = LayoutNoticeBand(layout, windowStatus + "  " + windowNotice);
    version = windowNoticeVersion;
    viewWidth = layout.viewWidth;
    viewHeight = layout.viewHeight;
    laidOut = true;
    *changed = true;
  }
  return &band;
}
