// The animated GIF: a global palette of the 256 pixel-byte colours, the NETSCAPE loop block, and
// one frame per picture, of only the rectangle that changed since the frame before it. Delays
// are in hundredths of a second, taken from the running total of milliseconds so that rounding
// never adds up over a long recording. Each frame goes out in one write once it is whole, so that
// a write that fails (a full disk) leaves the file ending after a whole frame, where it is cut
// back to and finished.
#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/pixel_colours.h"
#include "machine/guest_map.h"
#include "platform/files.h"
#include "record/picture_files.h"

static GifFileType* gifFile;
static FILE* gifStream;
static int gifScale;
static bool gifFailed;
static std::string gifErrorText;
static uint64_t gifFrames;
static bool gifHolding;               // a frame waits for its delay
static uint8_t heldFrame[ScreenSize];
static uint8_t canvas[ScreenSize];     // what a viewer shows after the frames written so far
static bool canvasDrawn;
static uint32_t lastClock;
static uint64_t elapsedMs, heldAtMs;  // since the first frame
static std::vector<uint8_t> gifRow;
static std::vector<uint8_t> gifBytes;  // what giflib gave since the last whole frame
static uint64_t gifGoodBytes;          // the file's length up to the last whole frame
static uint64_t gifPictures;           // frames in the file, not counting continuations

static void FailGif(const char* what) {
  if (gifFailed) return;
  gifFailed = true;
  gifErrorText = what;
}

static void FailGifCode(int code) {
  if (code == E_GIF_ERR_WRITE_FAILED && errno) FailGif(std::strerror(errno));
  else FailGif(GifErrorString(code));
}

static int WriteGifBytes(GifFileType*, const GifByteType* bytes, int count) {
  gifBytes.insert(gifBytes.end(), bytes, bytes + count);
  return count;
}

// The bytes of the part just made, into the file (the stream is unbuffered: one write).
static void FlushGifBytes() {
  if (gifFailed) return;
  errno = 0;
  size_t written = std::fwrite(gifBytes.data(), 1, gifBytes.size(), gifStream);
  if (written != gifBytes.size()) FailGif(std::strerror(errno ? errno : EIO));
  else gifGoodBytes += written;
  gifBytes.clear();
}

static void PutLoopBlock() {
  static const GifByteType name[] = "NETSCAPE2.0";
  static const GifByteType forever[] = {1, 0, 0};  // sub-block 1: loop count 0, for ever
  if (EGifPutExtensionLeader(gifFile, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gifFile, 11, name) == GIF_ERROR ||
      EGifPutExtensionBlock(gifFile, 3, forever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gifFile) == GIF_ERROR)
    FailGifCode(gifFile->Error);
}

bool BeginGif(const char* path, int scale, std::string* error) {
  std::FILE* stream = OpenFile(path, "wb");
  if (!stream) {
    *error = std::strerror(errno);
    return false;
  }
  return BeginGifOn(stream, scale, error);
}

bool BeginGifOn(std::FILE* stream, int scale, std::string* error) {
  gifStream = stream;
  std::setvbuf(gifStream, nullptr, _IONBF, 0);
  gifBytes.clear();
  gifGoodBytes = 0;
  gifPictures = 0;
  int code = 0;
  gifFile = EGifOpen(nullptr, WriteGifBytes, &code);
  if (!gifFile) {
    std::fclose(gifStream);
    *error = GifErrorString(code);
    return false;
  }
  gifScale = scale;
  gifFailed = false;
  gifFrames = 0;
  gifHolding = false;
  canvasDrawn = false;
  elapsedMs = 0;
  gifRow.assign(size_t(screenWidth) * scale, 0);
  GifColorType colours[256];
  for (int p = 0; p < 256; p++)
    colours[p] = {PixelRed(PixelColours[p]), PixelGreen(PixelColours[p]), PixelBlue(PixelColours[p])};
  ColorMapObject* palette = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gifFile, true);
  if (!palette) FailGif("out of memory");
  else if (EGifPutScreenDesc(gifFile, screenWidth * scale, screenHeight * scale, 8, 0, palette) == GIF_ERROR)
    FailGifCode(gifFile->Error);
  GifFreeMapObject(palette);
  if (!gifFailed) PutLoopBlock();
  FlushGifBytes();
  if (!gifFailed) return true;
  *error = gifErrorText;
  EGifCloseFile(gifFile, &code);
  std::fclose(gifStream);
  gifFile = nullptr;
  return false;
}

// The smallest rectangle of Screen pixels in which `frame` differs from the canvas; one pixel when
// nothing changed (a frame must show something to carry its delay).
struct PixelRect {
  int left, top, right, bottom;  // right and bottom exclusive
};

static PixelRect ChangedRect(const uint8_t* frame) {
  if (!canvasDrawn) return {0, 0, screenWidth, screenHeight};
  PixelRect r{screenWidth, screenHeight, 0, 0};
  for (int y = 0; y < screenHeight; y++) {
    const uint8_t* a = frame + y * screenWidth;
    const uint8_t* b = canvas + y * screenWidth;
    if (!std::memcmp(a, b, size_t(screenWidth))) continue;
    int first = 0, last = screenWidth - 1;
    while (a[first] == b[first]) first++;
    while (a[last] == b[last]) last--;
    if (first < r.left) r.left = first;
    if (last + 1 > r.right) r.right = last + 1;
    if (y < r.top) r.top = y;
    r.bottom = y + 1;
  }
  if (r.right == 0) return {0, 0, 1, 1};
  return r;
}

static void PutFrame(const uint8_t* frame, const PixelRect& r, int delay) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // the next frame draws over this one
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType block[4];
  EGifGCBToExtension(&control, block);
  int s = gifScale, width = (r.right - r.left) * s;
  if (EGifPutExtension(gifFile, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_ERROR ||
      EGifPutImageDesc(gifFile, r.left * s, r.top * s, width, (r.bottom - r.top) * s, false,
                       nullptr) == GIF_ERROR)
    return FailGifCode(gifFile->Error);
  for (int y = r.top; y < r.bottom; y++) {
    const uint8_t* source = frame + y * screenWidth;
    for (int x = r.left; x < r.right; x++)
      std::memset(gifRow.data() + (x - r.left) * s, source[x], size_t(s));
    for (int repeat = 0; repeat < s; repeat++)
      if (EGifPutLine(gifFile, gifRow.data(), width) == GIF_ERROR) return FailGifCode(gifFile->Error);
  }
  FlushGifBytes();
}

// A GIF delay has 16 bits: a longer wait continues in unchanged one-pixel frames.
static void WriteHeldFrame(uint64_t delay) {
  PutFrame(heldFrame, ChangedRect(heldFrame), int(delay > 65535 ? 65535 : delay));
  std::memcpy(canvas, heldFrame, ScreenSize);
  canvasDrawn = true;
  if (!gifFailed) gifPictures++;
  for (delay = delay > 65535 ? delay - 65535 : 0; delay > 0 && !gifFailed;
       delay = delay > 65535 ? delay - 65535 : 0)
    PutFrame(canvas, {0, 0, 1, 1}, int(delay > 65535 ? 65535 : delay));
}

static uint64_t Hundredths(uint64_t ms) { return (ms + 5) / 10; }

static void AdvanceClock(uint32_t clock) {
  if (gifFrames > 0) elapsedMs += uint32_t(clock - lastClock);
  lastClock = clock;
}

bool AddGifFrame(const uint8_t* screen, uint32_t clock) {
  if (!gifFile || gifFailed) return false;
  AdvanceClock(clock);
  if (gifHolding) {
    uint64_t delay = Hundredths(elapsedMs) - Hundredths(heldAtMs);
    if (delay > 0) WriteHeldFrame(delay);
    else gifFrames--;  // replaced before a viewer could show it
  }
  std::memcpy(heldFrame, screen, ScreenSize);
  heldAtMs = elapsedMs;
  gifHolding = true;
  gifFrames++;
  return !gifFailed;
}

// After a failed write: the file cut back to its last whole frame and given its end mark, so that
// it is a GIF of the frames written so far (the cut frees the space that the end mark needs).
static void SalvageGif() {
  static const uint8_t trailer = 0x3B;
  std::clearerr(gifStream);
  if (gifGoodBytes == 0 || !TruncateFile(gifStream, gifGoodBytes)) return;
  std::fwrite(&trailer, 1, 1, gifStream);
}

bool EndGif(uint32_t clock, std::string* error) {
  if (!gifFile) return true;
  if (gifHolding && !gifFailed) {
    AdvanceClock(clock);
    uint64_t delay = Hundredths(elapsedMs) - Hundredths(heldAtMs);
    WriteHeldFrame(delay > 0 ? delay : 1);
  }
  int code = 0;
  if (EGifCloseFile(gifFile, &code) == GIF_ERROR) FailGifCode(code);
  FlushGifBytes();
  if (gifFailed) SalvageGif();
  if (std::fclose(gifStream) != 0) FailGif(std::strerror(errno));
  gifFile = nullptr;
  gifStream = nullptr;
  if (gifFailed) *error = gifErrorText;
  return !gifFailed;
}

bool GifOpen() { return gifFile != nullptr; }
uint64_t GifPicturesWritten() { return gifPictures; }
uint64_t GifFrameCount() { return gifFrames; }
