/*
 * Runs tools for the record tests and turns the PNG and GIF files back into data that can be
 * compared with a guest screen. Both readers yield pictures of plain 0xRRGGBB values, which
 * PictureToScreen then reduces to one byte per screen pixel by looking each colour up in
 * PixelColours. Failures come back as false or as an error text, so the calling test decides what
 * to assert.
 */
#include "picture_reading.h"

#include <gif_lib.h>

#include <cstring>
#include <utility>

#include "display/pixel_colours.h"
#include "machine/guest_map.h"
#include "png_file.h"

ToolResult RunTool(const std::vector<std::string>& argv) {
  return RunProgram(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), "", "", true);
}

bool ReadPngPicture(const std::string& path, RgbPicture* picture) {
  Image image;
  if (!ReadPng(path, &image)) return false;
  picture->width = image.width, picture->height = image.height;
  picture->rgb = std::move(image.pixels);
  // The top byte goes, because the colour lookup and the GIF frames use 24-bit values.
  for (uint32_t& pixel : picture->rgb) pixel &= 0xFFFFFF;
  return true;
}

// If two entries shared a colour, the lower byte would be returned.
static int ByteOfColour(uint32_t rgb) {
  for (int p = 0; p < 256; p++)
    if ((PixelColours[p] & 0xFFFFFF) == rgb) return p;
  return -1;
}

bool PictureToScreen(const RgbPicture& picture, int scale, std::vector<uint8_t>* screen) {
  if (picture.width != screenWidth * scale || picture.height != screenHeight * scale) return false;
  screen->assign(ScreenSize, 0);
  for (int y = 0; y < picture.height; y++) {
    for (int x = 0; x < picture.width; x++) {
      // Each pixel is held against the top left one of its block: at scale 4, pixel (6, 9) against
      // (4, 8).
      uint32_t corner = picture.rgb[size_t(y / scale * scale) * picture.width + x / scale * scale];
      if (picture.rgb[size_t(y) * picture.width + x] != corner) return false;
    }
  }
  for (int i = 0; i < int(ScreenSize); i++) {
    int x = i % screenWidth * scale, y = i / screenWidth * scale;
    int p = ByteOfColour(picture.rgb[size_t(y) * picture.width + x]);
    // On this failure `screen` is already resized and partly filled, so use it only after true.
    if (p < 0) return false;
    (*screen)[i] = uint8_t(p);
  }
  return true;
}

static int LoopCountOf(const SavedImage& image) {
  // The count sits in the block after the name, hence the bound that keeps i + 1 valid.
  for (int i = 0; i + 1 < image.ExtensionBlockCount; i++) {
    const ExtensionBlock& block = image.ExtensionBlocks[i];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        !std::memcmp(block.Bytes, "NETSCAPE2.0", 11) && image.ExtensionBlocks[i + 1].ByteCount == 3)
      return image.ExtensionBlocks[i + 1].Bytes[1] | image.ExtensionBlocks[i + 1].Bytes[2] << 8;
  }
  return -1;
}

static bool PaletteIsPixelBytes(const ColorMapObject* map) {
  if (!map || map->ColorCount != 256) return false;
  for (int p = 0; p < 256; p++) {
    const GifColorType& c = map->Colors[p];
    if (uint32_t(c.Red << 16 | c.Green << 8 | c.Blue) != (PixelColours[p] & 0xFFFFFF)) return false;
  }
  return true;
}

GifFrames ReadGifFrames(const std::string& path) {
  GifFrames result;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) return result.error = GifErrorString(code), result;
  if (DGifSlurp(gif) == GIF_ERROR) {
    result.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return result;
  }
  result.width = gif->SWidth, result.height = gif->SHeight;
  result.paletteIsPixelBytes = PaletteIsPixelBytes(gif->SColorMap);
  // The canvas holds palette indexes and lasts across images, so an image smaller than the screen
  // changes only its own rectangle.
  std::vector<uint8_t> canvas(size_t(gif->SWidth) * gif->SHeight, uint8_t(gif->SBackGroundColor));
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage& image = gif->SavedImages[i];
    if (i == 0) result.loopCount = LoopCountOf(image);
    // An image without a control block gets delay 0.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    result.delays.push_back(control.DelayTime);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; y++)
      for (int x = 0; x < d.Width; x++)
        canvas[size_t(d.Top + y) * gif->SWidth + d.Left + x] = image.RasterBits[size_t(y) * d.Width + x];
    // Every frame is a full-size copy of the canvas, whatever part its image covered.
    RgbPicture frame{gif->SWidth, gif->SHeight, {}};
    for (uint8_t index : canvas) {
      const GifColorType& c = gif->SColorMap->Colors[index];
      frame.rgb.push_back(uint32_t(c.Red << 16 | c.Green << 8 | c.Blue));
    }
    result.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &code);
  return result;
}

// Each index must lie below ScreenSize; repeats do no harm.
std::vector<uint8_t> ScreenWith(const std::vector<int>& pixels, uint8_t value) {
  std::vector<uint8_t> screen(ScreenSize, 0);
  for (int i : pixels) screen[size_t(i)] = value;
  return screen;
}
