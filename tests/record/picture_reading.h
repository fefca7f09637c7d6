// What the record tests need around the tools (tests/support besides): the tools run in this
// environment, and the PNG and GIF files read back as pictures of pixel bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "file_text.h"
#include "run_program.h"
#include "temp_folder.h"

using ToolResult = ProgramRun;

// Runs `argv` (argv[0] a path) in this environment and waits for it; standard input is empty.
ToolResult RunTool(const std::vector<std::string>& argv);

// Pixels as 0xRRGGBB, rows top to bottom.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
};
bool ReadPngPicture(const std::string& path, RgbPicture* picture);

// The pixel bytes of a picture made of scale x scale blocks in the colours of pixel bytes: false
// when a block is not of one colour, or a colour is not one of the 256.
bool PictureToScreen(const RgbPicture& picture, int scale, std::vector<uint8_t>* screen);

// Every frame of a GIF as a viewer shows it (each drawn over the one before), with its delay in
// hundredths of a second and the loop count of its NETSCAPE block (-1 when it has none).
struct GifFrames {
  std::string error;  // empty when the file decoded
  int width = 0, height = 0;
  int loopCount = -1;
  bool paletteIsPixelBytes = false;  // the global palette: entry p is pixel byte p's colour
  std::vector<int> delays;
  std::vector<RgbPicture> frames;
};
GifFrames ReadGifFrames(const std::string& path);

// One screen: pixel i of `screen` is set to `value` for each i in `pixels`, the rest 0.
std::vector<uint8_t> ScreenWith(const std::vector<int>& pixels, uint8_t value);
