// Reading and writing PNG pictures of plain 0xAARRGGBB pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row-major, 0xAARRGGBB
};

Image BlankImage(int width, int height, uint32_t colour);

// Writes an 8-bit RGB PNG (alpha dropped: every picture here is opaque). False on failure.
bool WritePng(const std::string& path, const Image& picture);

// Reads any PNG that libpng can expand to 8-bit RGBA. False when missing or unreadable.
bool ReadPng(const std::string& path, Image* picture);
