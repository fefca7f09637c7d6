// The window icon at 48, 32 and 16 pixels. The installed hicolor PNGs are written from these.
#pragma once
#include <cstdint>

struct IconImage {
  int size;              // size x size pixels
  const uint32_t* argb;  // 0xAARRGGBB, rows top to bottom, every pixel opaque
};

constexpr int IconImageCount = 3;
extern const IconImage IconImages[IconImageCount];  // 48, 32, 16: largest first
