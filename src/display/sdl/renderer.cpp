#include "display/renderer.h"

#include <cstring>

#include "display/notice_band.h"
#include "display/pixel_colours.h"
#include "display/screen_layout.h"
#include "machine/blit_watch.h"
#include "machine/guest_map.h"
#include "machine/window_notice.h"
#include "platform/process.h"
#include "platform/sdl/render_sdl.h"
#include "platform/sdl/window_sdl.h"

// Screen as of the last blit: what a resize shows and what a lost device gets back.
static uint8_t lastPicture[ScreenSize];

void ConvertPicture(const uint8_t* picture, uint32_t* pixels, int pitch) {
  for (int y = 0; y < screenHeight; y++) {
    const uint8_t* source = picture + y * screenWidth;
    uint32_t* target = pixels + y * pitch;
    for (int x = 0; x < screenWidth; x++) target[x] = PixelColours[source[x]];
  }
}

bool UploadPicture(const uint8_t* picture) {
  int pitch;
  uint32_t* pixels = LockScreenTexture(&pitch);
  if (!pixels) return false;
  ConvertPicture(picture, pixels, pitch);
  UnlockScreenTexture();
  return true;
}

// Whether the band texture holds the band now shown: not after it was lost with the renderer.
static bool bandDrawn;

static bool UploadBand(const NoticeBand& band) {
  uint8_t bytes[NoticeBandMaxWidth * NoticeBandMaxRows];
  DrawNoticeBand(band, bytes);
  int pitch;
  uint32_t* pixels = LockBandTexture(NoticeBandMaxWidth, NoticeBandMaxRows, &pitch);
  if (!pixels) return false;
  for (int y = 0; y < band.rows; y++)
    for (int x = 0; x < band.texelWidth; x++)
      pixels[y * pitch + x] = NoticeColour(bytes[y * band.texelWidth + x]);
  UnlockBandTexture();
  return true;
}

// Where the notice goes this frame, its texture brought up to date; false when none is shown.
static bool PlaceBand(BandPlacement* placement) {
  bool changed;
  const NoticeBand* band = ShownNoticeBand(screenLayout, &changed);
  if (!band) return false;
  if (changed || !bandDrawn) bandDrawn = UploadBand(*band);
  if (!bandDrawn) return false;
  const ScreenLayout& l = screenLayout;
  *placement = {l.viewX + band->x, l.viewY + band->y, band->width, band->height, band->texelWidth, band->rows};
  return true;
}

void CreateRenderer() {
  if (!CreateScreenRenderer(screenWidth, screenHeight) || !UploadPicture(lastPicture)) {
    ReportWindowFailure();
    FailFatally("Could not setup window.");
  }
}

int RenderFrame() {
  const ScreenLayout& l = screenLayout;
  BandPlacement band;
  bool shown = PlaceBand(&band);
  return PresentScreen(l.viewX, l.viewY, l.viewWidth, l.viewHeight, MarginLevel, shown ? &band : nullptr);
}

void ResizeRenderer() { RenderFrame(); }

int blit() {
  NoteBlit();  // before the frame: a hint that no blit came goes with this one
  std::memcpy(lastPicture, GuestBytes(Screen), ScreenSize);
  if (!UploadPicture(lastPicture)) return -1;
  return RenderFrame();
}

void ResetRenderer(bool deviceLost) {
  if (deviceLost) {
    bandDrawn = false;  // the band texture went with the renderer
    if (!RecreateScreenRenderer() || !UploadPicture(lastPicture)) {
      ReportWindowFailure();
      FailFatally("Could not setup window.");
    }
  }
  RenderFrame();
}
