// A build-time tool: writes ZUNO's icon (the 48, 32 and 16 pixel images of icon_pixels.cpp) as
// an .ico file of 8-bit images with one 256-colour palette and no transparent pixels.
//   make_icon OUTPUT.ico
#include <cstdint>
#include <cstdio>
#include <vector>

#include "display/icon_pixels.h"

static std::vector<uint8_t> bytes;

static void Put16(uint32_t value) {
  bytes.push_back(uint8_t(value));
  bytes.push_back(uint8_t(value >> 8));
}

static void Put32(uint32_t value) {
  Put16(value & 0xFFFF);
  Put16(value >> 16);
}

// Every colour of all three images, in order of first appearance; false beyond 256.
static bool CollectPalette(std::vector<uint32_t>* palette) {
  for (const IconImage& image : IconImages)
    for (int i = 0; i < image.size * image.size; i++) {
      uint32_t rgb = image.argb[i] & 0xFFFFFF;
      bool known = false;
      for (uint32_t c : *palette) known |= c == rgb;
      if (!known) palette->push_back(rgb);
    }
  if (palette->size() > 256) return false;
  palette->resize(256, 0);
  return true;
}

static int IndexOf(const std::vector<uint32_t>& palette, uint32_t argb) {
  for (size_t i = 0; i < palette.size(); i++)
    if (palette[i] == (argb & 0xFFFFFF)) return int(i);
  return 0;
}

static uint32_t RowBytes(int bitsPerRow) { return uint32_t((bitsPerRow + 31) / 32 * 4); }

static uint32_t ImageBytes(int size) {
  return 40 + 256 * 4 + RowBytes(size * 8) * size + RowBytes(size) * size;
}

// The bitmap header, the palette, the colour rows bottom-up, then the all-opaque mask.
static void PutImage(const IconImage& image, const std::vector<uint32_t>& palette) {
  int size = image.size;
  Put32(40), Put32(uint32_t(size)), Put32(uint32_t(size * 2)), Put16(1), Put16(8), Put32(0);
  Put32(ImageBytes(size) - 40 - 256 * 4), Put32(0), Put32(0), Put32(256), Put32(0);
  for (uint32_t rgb : palette) Put32(rgb);  // blue, green, red, 0
  for (int y = size - 1; y >= 0; y--) {
    uint32_t row = RowBytes(size * 8);
    for (uint32_t x = 0; x < row; x++)
      bytes.push_back(x < uint32_t(size) ? uint8_t(IndexOf(palette, image.argb[y * size + x])) : 0);
  }
  bytes.insert(bytes.end(), RowBytes(size) * size, 0);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  std::vector<uint32_t> palette;
  if (!CollectPalette(&palette)) {
    std::fprintf(stderr, "make_icon: the icon has more than 256 colours\n");
    return 1;
  }
  Put16(0), Put16(1), Put16(IconImageCount);
  uint32_t offset = 6 + 16 * IconImageCount;
  for (const IconImage& image : IconImages) {
    bytes.push_back(uint8_t(image.size)), bytes.push_back(uint8_t(image.size));
    bytes.push_back(0), bytes.push_back(0);  // 256 colours, reserved
    Put16(1), Put16(8), Put32(ImageBytes(image.size)), Put32(offset);
    offset += ImageBytes(image.size);
  }
  for (const IconImage& image : IconImages) PutImage(image, palette);
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
