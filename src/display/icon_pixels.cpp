// ZUNO's icon: a green pixel Z on a small dark screen, drawn for each size by hand.
#include "display/icon_pixels.h"

#include <array>

// One character per pixel.
static constexpr uint32_t ArtColour(char c) {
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

template <int Size>
static constexpr std::array<uint32_t, Size * Size> FromArt(const char* const (&art)[Size]) {
  std::array<uint32_t, Size * Size> pixels{};
  for (int y = 0; y < Size; y++)
    for (int x = 0; x < Size; x++) pixels[y * Size + x] = ArtColour(art[y][x]);
  return pixels;
}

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

static constexpr std::array<uint32_t, 48 * 48> Pixels48 = FromArt<48>(Art48);
static constexpr std::array<uint32_t, 32 * 32> Pixels32 = FromArt<32>(Art32);
static constexpr std::array<uint32_t, 16 * 16> Pixels16 = FromArt<16>(Art16);

const IconImage IconImages[IconImageCount] = {
    {48, Pixels48.data()},
    {32, Pixels32.data()},
    {16, Pixels16.data()},
};
