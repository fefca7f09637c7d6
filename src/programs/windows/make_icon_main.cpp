// A build-time tool: writes ZUNO's icon (every image of icon_pixels.cpp) as an .ico file: the
// 256 pixel image as a PNG, the way Windows keeps its largest size, the others as 8-bit bitmaps
// with one 256-colour palette. No pixel is transparent.
//   make_icon OUTPUT.ico
#include <png.h>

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

// Every colour of all the images, in order of first appearance; false beyond 256.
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

static void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// 8-bit RGBA, as Windows reads a PNG entry.
static bool EncodePng(const IconImage& image, std::vector<uint8_t>* out) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < image.size * image.size; i++) {
    uint32_t p = image.argb[i];
    rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
  }
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.size; y++) rows.push_back(&rgba[size_t(y) * image.size * 4]);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {  // libpng's errors come back here
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(image.size), png_uint_32(image.size), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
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
  std::vector<uint8_t> png;
  for (const IconImage& image : IconImages)
    if (image.size == 256 && !EncodePng(image, &png)) {
      std::fprintf(stderr, "make_icon: cannot encode the 256 pixel image\n");
      return 1;
    }
  // The directory: one entry per image, a size of 256 written as 0.
  Put16(0), Put16(1), Put16(IconImageCount);
  uint32_t offset = 6 + 16 * IconImageCount;
  for (const IconImage& image : IconImages) {
    bool asPng = image.size == 256;
    uint32_t length = asPng ? uint32_t(png.size()) : ImageBytes(image.size);
    bytes.push_back(uint8_t(image.size)), bytes.push_back(uint8_t(image.size));
    bytes.push_back(0), bytes.push_back(0);  // 256 colours (or true colour), reserved
    Put16(1), Put16(asPng ? 32 : 8), Put32(length), Put32(offset);
    offset += length;
  }
  for (const IconImage& image : IconImages) {
    if (image.size == 256) bytes.insert(bytes.end(), png.begin(), png.end());
    else PutImage(image, palette);
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
