// The icon at every size Windows and desktops ask for, 16 to 256 pixels. The .ico of the Windows
// programs and the installed hicolor PNGs are written from these; the Linux window takes the 48.
#pragma once
#include <cstdint>

struct IconImage {
  int size;              // size x size pixels
  const uint32_t* argb;  // 0xAARRGGBB, rows top to bottom, every pixel opaque
};

constexpr int IconImageCount = 8;
extern const IconImage IconImages[IconImageCount];  // 256, 64, 48, 40, 32, 24, 20, 16: largest first

// The image of that size; the largest when there is none.
const IconImage& IconImageOfSize(int size);
