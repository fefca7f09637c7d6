// What the record tests need around the tools: running a program with its output captured,
// scratch folders, and reading back the PNG and GIF files with libpng and giflib.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ToolResult {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out, err;
};

// Runs `argv` (argv[0] a path) and waits for it; standard input is /dev/null.
ToolResult RunTool(const std::vector<std::string>& argv);

std::string MakeScratchFolder();
void RemoveScratchFolder(const std::string& folder);
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadWholeFile(const std::string& path);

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
