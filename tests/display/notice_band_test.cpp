// The notice band's place over the view and the wrapping of its text, from tables in files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "case_lines.h"
#include "display/notice_band.h"
#include "display/notice_font.h"
#include "loader/program_text.h"
#include "machine/window_notice.h"

static std::vector<std::string> TableLines(const char* path) {
  std::vector<std::string> lines;
  for (const CaseLine& line : ReadCaseLines(path)) lines.push_back(line.text);
  return lines;
}

static ScreenLayout ViewAtScale(int scale) {
  ScreenLayout layout = {};
  layout.scale = scale;
  layout.viewWidth = 128 * scale;
  layout.viewHeight = 72 * scale;
  return layout;
}

TEST(NoticeBand, PlaceOverTheViewAtEachScale) {
  std::vector<std::string> cases = TableLines(NOTICE_BAND_CASES_FILE);
  ASSERT_FALSE(cases.empty());
  for (const std::string& line : cases) {
    std::istringstream fields(line);
    int scale, lines, texelSize, texelWidth, columns, rows, x, y, width, height;
    fields >> scale >> lines >> texelSize >> texelWidth >> columns >> rows >> x >> y >> width >> height;
    ASSERT_TRUE(fields) << line;
    SCOPED_TRACE(line);
    // One word per column and a space: more than a line's worth when two lines are wanted.
    std::string text = lines == 1 ? "x" : std::string(size_t(columns) + 5, 'x');
    NoticeBand band = LayoutNoticeBand(ViewAtScale(scale), text);
    EXPECT_EQ(band.texelSize, texelSize);
    EXPECT_EQ(band.texelWidth, texelWidth);
    EXPECT_EQ(band.columns, columns);
    EXPECT_EQ(band.rows, rows);
    EXPECT_EQ(band.x, x);
    EXPECT_EQ(band.y, y);
    EXPECT_EQ(band.width, width);
    EXPECT_EQ(band.height, height);
    EXPECT_LE(band.x + band.width, 128 * scale) << "the band stays inside the view";
  }
}

TEST(NoticeBand, StatusBandIsAsWideAsItsTextAtTheBottomRight) {
  std::vector<std::string> cases = TableLines(STATUS_BAND_CASES_FILE);
  ASSERT_FALSE(cases.empty());
  for (const std::string& line : cases) {
    std::istringstream fields(line);
    int scale, characters, texelWidth, x, y, width, height;
    fields >> scale >> characters >> texelWidth >> x >> y >> width >> height;
    ASSERT_TRUE(fields) << line;
    SCOPED_TRACE(line);
    NoticeBand band = LayoutStatusBand(ViewAtScale(scale), std::string(size_t(characters), 'x'));
    EXPECT_EQ(band.texelWidth, texelWidth);
    EXPECT_EQ(band.rows, 10);
    EXPECT_EQ(band.x, x);
    EXPECT_EQ(band.y, y);
    EXPECT_EQ(band.width, width);
    EXPECT_EQ(band.height, height);
    EXPECT_TRUE(band.lines[1].empty());
  }
}

// The status alone has its narrow band; beside a notice it goes first in the notice's band; a
// change of either lays the band out again.
TEST(NoticeBand, ShownBandCarriesTheStatusAndTheNotice) {
  ScreenLayout layout = ViewAtScale(5);
  bool changed = false;
  ShowWindowStatus("REC");
  const NoticeBand* band = ShownNoticeBand(layout, &changed);
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(changed);
  EXPECT_EQ(band->lines[0], "REC");
  EXPECT_EQ(band->width, 19);
  ShowWindowNotice("line 2:1 InvalidInstruction");
  band = ShownNoticeBand(layout, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(band->lines[0], "REC  line 2:1 InvalidInstruction");
  EXPECT_EQ(band->width, 640);
  ShowWindowStatus("");
  band = ShownNoticeBand(layout, &changed);
  EXPECT_EQ(band->lines[0], "line 2:1 InvalidInstruction");
  ClearWindowNotice();
  EXPECT_EQ(ShownNoticeBand(layout, &changed), nullptr);
}

TEST(NoticeBand, TextWrapsAtSpacesIntoTwoLinesAndEndsInDotsWhenLonger) {
  std::vector<std::string> cases = TableLines(NOTICE_WRAP_CASES_FILE);
  ASSERT_FALSE(cases.empty());
  for (const std::string& line : cases) {
    std::vector<std::string> fields = SplitFields(line, '|');
    if (fields.size() == 3) fields.push_back("");
    ASSERT_EQ(fields.size(), 4u) << line;
    SCOPED_TRACE(line);
    std::string lines[2];
    WrapNotice(fields[1], std::stoi(fields[0]), lines);
    EXPECT_EQ(lines[0], fields[2]);
    EXPECT_EQ(lines[1], fields[3]);
  }
}

TEST(NoticeBand, DrawsTheFontsGlyphsInInkOnTheBackground) {
  ScreenLayout layout = ViewAtScale(5);
  NoticeBand band = LayoutNoticeBand(layout, "Mg");
  std::vector<uint8_t> bytes(size_t(band.texelWidth) * size_t(band.rows), 0x55);
  DrawNoticeBand(band, bytes.data());
  // Each glyph starts one texel down and 6 texels after the one before, the first one texel in.
  for (int r = 0; r < band.rows; r++) {
    for (int x = 0; x < band.texelWidth; x++) {
      int cell = (x - 1) / 6, k = (x - 1) % 6;
      bool glyph = r >= 1 && r < 9 && x >= 1 && cell < 2 && k < 5;
      bool ink = glyph && NoticeGlyphRow("Mg"[cell], r - 1) & (0x10 >> k);
      ASSERT_EQ(bytes[size_t(r) * size_t(band.texelWidth) + size_t(x)], ink ? NoticeInk : NoticeBackground)
          << "texel " << x << ", " << r;
    }
  }
}

// The shapes that the guest's 4 x 6 font cannot give: M, N and W with their diagonals, and every
// letter distinct from every other, in both cases.
TEST(NoticeBand, TheBandsFontTellsEveryPrintableCharacterApart) {
  auto shape = [](char c) {
    std::string rows;
    for (int r = 0; r < NoticeGlyphHeight; r++) rows += char(NoticeGlyphRow(c, r));
    return rows;
  };
  for (char a = 33; a < 127; a++)
    for (char b = char(a + 1); b < 127; b++) EXPECT_NE(shape(a), shape(b)) << "'" << a << "' and '" << b << "'";
  EXPECT_EQ(NoticeGlyphRow('M', 1), 0x1B) << "M's two peaks";
  EXPECT_EQ(NoticeGlyphRow('N', 3), 0x15) << "N's diagonal";
  EXPECT_EQ(NoticeGlyphRow('W', 5), 0x15) << "W's middle stroke";
  EXPECT_EQ(shape('\x01'), shape('?'));
}

// Every hint for another assembler's habit (the diagnostics that point into the syntax guide)
// fits the band's two lines whole in the window as it opens, 640 x 360, and so in any bigger one.
TEST(NoticeBand, EveryHintFitsTwoLinesFrom640PixelsOn) {
  int checked = 0;
  for (const CaseLine& row : ReadCaseLines(ASM_DIAGNOSTICS_FILE)) {
    size_t arrow = row.text.find(" => ");
    if (arrow == std::string::npos) continue;
    std::string source = row.text.substr(0, arrow);
    for (size_t at; (at = source.find("\\n")) != std::string::npos;) source.replace(at, 2, "\n");
    static uint8_t code[8192];
    uint64_t size = sizeof code;
    AssemblyDiagnostic diagnostic;
    const char* name = AssembleText(source.c_str(), 0x34000, code, sizeof code, size, &diagnostic, nullptr);
    if (!name || diagnostic.detail.find("syntax.md") == std::string::npos) continue;
    std::string notice = AssemblyNotice(name, diagnostic);
    for (int scale : {5, 10, 15}) {
      NoticeBand band = LayoutNoticeBand(ViewAtScale(scale), notice);
      EXPECT_FALSE(band.lines[1].ends_with("...")) << "diagnostics.txt:" << row.number << " at scale " << scale
                                                   << ": the band cuts\n  " << notice;
    }
    checked++;
  }
  EXPECT_GT(checked, 10);
}
