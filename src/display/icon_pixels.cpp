// ZUNO's icon: a green pixel Z on a small dark screen, drawn by hand at 48, 32 and 16 pixels and
// from the same design at the other sizes.
#include "display/icon_pixels.h"

#include <algorithm>
#include <array>

// One character per pixel.
static constexpr uint32_t ArtColour(char c) {
  // A character not listed here, a typing slip included, falls to the default and shows as margin
  // grey instead of stopping the build.
  switch (c) {
    case '-': return 0xFF444444;  // frame
    case '=': return 0xFF777777;  // frame highlight
    case ' ': return 0xFF000000;  // the screen
    case 'G': return 0xFF00FF00;  // pixel byte 0x0F
    case 'g': return 0xFF00AA00;  // pixel byte 0x0A, the lower edge of a stroke
    case 'Y': return 0xFFFFFF00;  // 0xFF
    case 'R': return 0xFFFF0000;  // 0xF0
    default: return 0xFF111111;   // the margin grey, outside the rounded corners
  }
}

// Size fixes both the number of rows and the pixels read from each. As the results are constexpr,
// a missing row or one short by two or more characters does not compile. A row short by one reads
// its terminating zero and ends in margin grey, and characters past Size are ignored.
template <int Size>
static constexpr std::array<uint32_t, Size * Size> FromArt(const char* const (&art)[Size]) {
  std::array<uint32_t, Size * Size> pixels{};
  for (int y = 0; y < Size; y++)
    for (int x = 0; x < Size; x++) pixels[y * Size + x] = ArtColour(art[y][x]);
  return pixels;
}

// Each cell of the Z is 3 x 3 pixels, its third row in the darker green. The Z is 30 pixels wide
// and starts at column and row 9, (48 - 30) / 2, which matches what DrawnPixel computes for other
// sizes.
static constexpr const char* Art48[48] = {
    "....========================================....",
    "..--------------------------------------------..",
    ".----------------------------------------------.",
    ".--                                          --.",
    "---                                          ---",
    "---                                          ---",
    "---                                          ---",
    "---                                          ---",
    "---                                          ---",
    "---      YYYGGGGGGGGGGGGGGGGGGGGGGGGGGG      ---",
    "---      YYYGGGGGGGGGGGGGGGGGGGGGGGGGGG      ---",
    "---      YYYggggggggggggggggggggggggggg      ---",
    "---      GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG      ---",
    "---      GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG      ---",
    "---      gggggggggggggggggggggggggggggg      ---",
    "---                           GGGGGG         ---",
    "---                           GGGGGG         ---",
    "---                           gggggg         ---",
    "---                        GGGGGG            ---",
    "---                        GGGGGG            ---",
    "---                        gggggg            ---",
    "---                     GGGGGG               ---",
    "---                     GGGGGG               ---",
    "---                     gggggg               ---",
    "---                  GGGGGG                  ---",
    "---                  GGGGGG                  ---",
    "---                  gggggg                  ---",
    "---               GGGGGG                     ---",
    "---               GGGGGG                     ---",
    "---               gggggg                     ---",
    "---            GGGGGG                        ---",
    "---            GGGGGG                        ---",
    "---            gggggg                        ---",
    "---      GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG      ---",
    "---      GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG      ---",
    "---      gggggggggggggggggggggggggggggg      ---",
    "---      GGGGGGGGGGGGGGGGGGGGGGGGGGGRRR      ---",
    "---      GGGGGGGGGGGGGGGGGGGGGGGGGGGRRR      ---",
    "---      gggggggggggggggggggggggggggRRR      ---",
    "---                                          ---",
    "---                                          ---",
    "---                                          ---",
    "---                                          ---",
    "---                                          ---",
    ".--                                          --.",
    ".----------------------------------------------.",
    "..--------------------------------------------..",
    "....----------------------------------------....",
};

// Cells are 2 x 2 pixels with the second row darker, so the Z spans 20 pixels from column and row
// 6.
static constexpr const char* Art32[32] = {
    "..============================..",
    ".------------------------------.",
    "--                            --",
    "--                            --",
    "--                            --",
    "--                            --",
    "--    YYGGGGGGGGGGGGGGGGGG    --",
    "--    YYgggggggggggggggggg    --",
    "--    GGGGGGGGGGGGGGGGGGGG    --",
    "--    gggggggggggggggggggg    --",
    "--                  GGGG      --",
    "--                  gggg      --",
    "--                GGGG        --",
    "--                gggg        --",
    "--              GGGG          --",
    "--              gggg          --",
    "--            GGGG            --",
    "--            gggg            --",
    "--          GGGG              --",
    "--          gggg              --",
    "--        GGGG                --",
    "--        gggg                --",
    "--    GGGGGGGGGGGGGGGGGGGG    --",
    "--    gggggggggggggggggggg    --",
    "--    GGGGGGGGGGGGGGGGGGRR    --",
    "--    ggggggggggggggggggRR    --",
    "--                            --",
    "--                            --",
    "--                            --",
    "--                            --",
    ".------------------------------.",
    "..----------------------------..",
};

// Cells are single pixels, which leaves no room for a darker edge, a highlight or rounded corners.
static constexpr const char* Art16[16] = {
    "----------------",
    "-              -",
    "-              -",
    "-  YGGGGGGGGG  -",
    "-  GGGGGGGGGG  -",
    "-         GG   -",
    "-        GG    -",
    "-       GG     -",
    "-      GG      -",
    "-     GG       -",
    "-    GG        -",
    "-  GGGGGGGGGG  -",
    "-  GGGGGGGGGR  -",
    "-              -",
    "-              -",
    "----------------",
};

// These three are converted at compile time, so they hold their pixels before any static
// initialiser runs.
static constexpr std::array<uint32_t, 48 * 48> Pixels48 = FromArt<48>(Art48);
static constexpr std::array<uint32_t, 32 * 32> Pixels32 = FromArt<32>(Art32);
static constexpr std::array<uint32_t, 16 * 16> Pixels16 = FromArt<16>(Art16);

// The Z on a grid of 10 x 10 cells: the bars fill rows 0-1 and 8-9, the stroke takes two cells
// of each row between them.
static char ZCell(int column, int row) {
  // The two coloured corners are tested before the bars, since rows 0 and 9 would otherwise return
  // green for them.
  if (row == 0 && column == 0) return 'Y';
  if (row == 9 && column == 9) return 'R';
  if (row <= 1 || row >= 8) return 'G';
  // The stroke moves one cell left per row: row 2 fills columns 7 and 8, row 7 fills columns 2 and
  // 3.
  return column == 9 - row || column == 10 - row ? 'G' : ' ';
}

// The other sizes follow the hand-drawn ones' design: a frame of size / 16 pixels with a
// highlight along its top and rounded corners, and the Z in cells of size / 16 pixels whose
// lower third is the darker green.
static char DrawnPixel(int size, int x, int y) {
  // Integer division keeps cells whole, and zStart centres the ten of them: size 40 gives cells of
  // 2 and a start of 10, size 24 gives cells of 1 and a start of 7.
  int frame = size / 16, cell = size / 16, zStart = (size - 10 * cell) / 2;
  double radius = size / 10.0;
  // dx and dy measure how far the pixel's centre lies beyond the corner circle's centre, and are 0
  // between the corners, so only corner pixels can exceed the radius. At size 64 the radius is
  // 6.4: pixel (1, 1) has 4.9 both ways, 48.02 against 40.96, and is margin, while (2, 2) is
  // frame.
  double dx = std::max(0.0, std::max(radius - (x + 0.5), (x + 0.5) - (size - radius)));
  double dy = std::max(0.0, std::max(radius - (y + 0.5), (y + 0.5) - (size - radius)));
  if (dx * dx + dy * dy > radius * radius) return '.';
  // A frame one pixel thick gets no highlight, as it would replace the whole top edge. Size 40
  // gets 1 row, size 256 gets 5.
  int highlight = frame >= 2 ? std::max(1, frame / 3) : 0;
  // This has to come before the frame test, because the highlight rows lie inside the frame.
  if (y < highlight) return '=';
  if (x < frame || y < frame || x >= size - frame || y >= size - frame) return '-';
  int zx = x - zStart, zy = y - zStart;
  // Negative offsets must be turned away before the division below: it rounds towards zero, so -1
  // / 16 would count as cell 0 and widen the Z.
  if (zx < 0 || zy < 0 || zx >= 10 * cell || zy >= 10 * cell) return ' ';
  char c = ZCell(zx / cell, zy / cell);
  int lowerEdge = cell >= 2 ? std::max(1, cell / 3) : 0;
  // At size 256 a cell is 16 pixels and lowerEdge is 5, so rows 11 to 15 of each green cell are
  // darker. With lowerEdge 0 the remainder never reaches cell, and the yellow and red cells stay
  // one colour throughout.
  return c == 'G' && zy % cell >= cell - lowerEdge ? 'g' : c;
}

// The array is built as a local and returned by value; for 256 that is 256 KiB, which may sit on
// the stack if the compiler does not build it in place.
template <int Size>
static std::array<uint32_t, Size * Size> Drawn() {
  std::array<uint32_t, Size * Size> pixels{};
  for (int y = 0; y < Size; y++)
    for (int x = 0; x < Size; x++) pixels[y * Size + x] = ArtColour(DrawnPixel(Size, x, y));
  return pixels;
}

// Unlike the constexpr tables, these may be filled only during static initialisation, so a static
// initialiser in another source file could still read zeros through IconImages.
static const std::array<uint32_t, 256 * 256> Pixels256 = Drawn<256>();
static const std::array<uint32_t, 64 * 64> Pixels64 = Drawn<64>();
static const std::array<uint32_t, 40 * 40> Pixels40 = Drawn<40>();
static const std::array<uint32_t, 24 * 24> Pixels24 = Drawn<24>();
static const std::array<uint32_t, 20 * 20> Pixels20 = Drawn<20>();

// The largest must stay first, because IconImageOfSize falls back to entry 0. An entry removed
// without lowering IconImageCount would leave a last image of size 0 with a null pointer.
const IconImage IconImages[IconImageCount] = {
    {256, Pixels256.data()}, {64, Pixels64.data()}, {48, Pixels48.data()}, {40, Pixels40.data()},
    {32, Pixels32.data()},   {24, Pixels24.data()}, {20, Pixels20.data()}, {16, Pixels16.data()},
};

// Only an exact match counts, so asking for 22 returns the 256 image and not the 24. A caller must
// take the dimensions from the returned size, not from the one it asked for.
const IconImage& IconImageOfSize(int size) {
  for (const IconImage& image : IconImages)
    if (image.size == size) return image;
  return IconImages[0];
}
