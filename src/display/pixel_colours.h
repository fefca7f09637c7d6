// The colour of each pixel byte: red 17 x high nibble, green 17 x low nibble, blue 0, opaque.
// Header-only so that tools outside the host (picture checks, docs) use the very same table.
#pragma once
#include <array>
#include <cstdint>

// 0xAARRGGBB, the layout of SDL_PIXELFORMAT_ARGB8888.
constexpr std::array<uint32_t, 256> MakePixelColours() {
  std::array<uint32_t, 256> colours{};
  for (uint32_t p = 0; p < 256; p++) {
    uint32_t red = 17 * (p >> 4), green = 17 * (p & 0x0F);
    colours[p] = 0xFF000000u | red << 16 | green << 8;
  }
  return colours;
}

inline constexpr std::array<uint32_t, 256> PixelColours = MakePixelColours();

constexpr uint8_t PixelRed(uint32_t colour) { return uint8_t(colour >> 16); }
constexpr uint8_t PixelGreen(uint32_t colour) { return uint8_t(colour >> 8); }
constexpr uint8_t PixelBlue(uint32_t colour) { return uint8_t(colour); }
