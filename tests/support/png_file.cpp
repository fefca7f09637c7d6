/*
 * Converts between packed 32-bit pixels and PNG files through libpng's simplified png_image calls.
 * Writing repacks the pixels into RGB bytes first, while reading has libpng decode straight into
 * the pixel vector. Width times height must equal the pixel count when writing, as libpng takes
 * the size from the fields.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>

Image BlankImage(int width, int height, uint32_t colour) {
  Image picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * height, colour);
  return picture;
}

bool WritePng(const std::string& path, const Image& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (uint32_t pixel : picture.pixels) {
    // 0xFF112233 becomes the bytes 11 22 33.
    rgb.push_back(uint8_t(pixel >> 16));
    rgb.push_back(uint8_t(pixel >> 8));
    rgb.push_back(uint8_t(pixel));
  }
  bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return written;
}

bool ReadPng(const std::string& path, Image* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;  // little-endian bytes of 0xAARRGGBB
  picture->width = image.width;
  picture->height = image.height;
  // Sized only now, since the dimensions come from the header read above.
  picture->pixels.assign(size_t(image.width) * image.height, 0);
  bool read = png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr);
  png_image_free(&image);
  return read;
}
