// The PNG of one Screen picture: palette colour type, one index byte per pixel, written row by row
// so that a large scale needs no picture-sized buffer.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/pixel_colours.h"
#include "machine/guest_map.h"
#include "platform/files.h"
#include "record/picture_files.h"

static char pngErrorText[200];

// libpng requires that an error handler does not return. The message is copied out first, because
// the jump lands in EncodePng's setjmp branch, which destroys the write struct.
[[noreturn]] static void PngFailed(png_structp png, png_const_charp message) {
  std::snprintf(pngErrorText, sizeof pngErrorText, "%s", message);
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
static void PngWarned(png_structp, png_const_charp) {}

// Widens one row: at scale 4, source pixel 1 fills bytes 4 to 7.
static void ScaleRow(const uint8_t* source, int scale, uint8_t* row) {
  for (int x = 0; x < screenWidth; x++) std::memset(row + x * scale, source[x], size_t(scale));
}

// All the libpng calls, behind their setjmp; no object with a destructor lives in this frame.
static bool EncodePng(FILE* file, const uint8_t* screen, int scale, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(pngErrorText, sizeof pngErrorText, "out of memory");
    return false;
  }
  // An error in a libpng call below comes back here with a nonzero value. png and info are set
  // before this point and not reassigned afterwards, so they still hold their values after the
  // jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(screenWidth * scale), png_uint_32(screenHeight * scale), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int p = 0; p < 256; p++)
    palette[p] = {PixelRed(PixelColours[p]), PixelGreen(PixelColours[p]), PixelBlue(PixelColours[p])};
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < screenHeight; y++) {
    ScaleRow(screen + y * screenWidth, scale, row);
    // Repeating the row scales the height, giving exactly the screenHeight * scale rows the header
    // announced.
    for (int repeat = 0; repeat < scale; repeat++) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteScreenPng(const char* path, const uint8_t* screen, int scale, std::string* error) {
  FILE* file = OpenFile(path, "wb");
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  return WriteScreenPngOn(file, screen, scale, error);
}

bool WriteScreenPngOn(FILE* file, const uint8_t* screen, int scale, std::string* error) {
  // Allocated here rather than in EncodePng, so a longjmp cannot skip its destructor.
  std::vector<uint8_t> row(size_t(screenWidth) * scale);
  pngErrorText[0] = 0;
  bool encoded = EncodePng(file, screen, scale, row.data());
  // Buffered bytes may fail only when flushed, as on a full disk, so a finished encode is not yet
  // a written file.
  bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  // Kept because fclose may overwrite errno before the message is made.
  int flushError = errno;
  bool closed = std::fclose(file) == 0;
  if (encoded && flushed && closed) return true;
  *error = !encoded ? pngErrorText : std::strerror(flushed ? errno : flushError);
  return false;
}
