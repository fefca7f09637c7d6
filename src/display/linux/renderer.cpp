/*
 * Turns the guest's one-byte pixels into 32-bit colours in a locked texture and presents it. blit
 * first copies the guest screen into lastPicture, and uploads read that copy. A resize only
 * presents the existing texture again, while a lost device has it refilled from lastPicture.
 */
#include "display/renderer.h"

#include <cstring>

#include "display/pixel_colours.h"
#include "display/screen_layout.h"
#include "machine/guest_map.h"
#include "platform/process.h"
#include "platform/linux/render_sdl.h"
#include "platform/linux/window_sdl.h"

// Screen as of the last blit: what a resize shows and what a lost device gets back.
static uint8_t lastPicture[ScreenSize];

void ConvertPicture(const uint8_t* picture, uint32_t* pixels, int pitch) {
  for (int y = 0; y < screenHeight; y++) {
    const uint8_t* source = picture + y * screenWidth;
    // The pitch counts pixels, not bytes, since it is added to a uint32_t pointer.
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

void CreateRenderer() {
  if (!CreateScreenRenderer(screenWidth, screenHeight) || !UploadPicture(lastPicture)) {
    ReportWindowFailure();
    FailFatally("Could not setup window.");
  }
}

int RenderFrame() {
  const ScreenLayout& l = screenLayout;
  return PresentScreen(l.viewX, l.viewY, l.viewWidth, l.viewHeight, MarginLevel);
}

void ResizeRenderer() { RenderFrame(); }

int blit() {
  std::memcpy(lastPicture, GuestBytes(Screen), ScreenSize);
  // A failed upload presents nothing, but lastPicture already holds the new screen for a later
  // device reset.
  if (!UploadPicture(lastPicture)) return -1;
  return RenderFrame();
}

void ResetRenderer(bool deviceLost) {
  if (deviceLost) {
    if (!RecreateScreenRenderer() || !UploadPicture(lastPicture)) {
      ReportWindowFailure();
      FailFatally("Could not setup window.");
    }
  }
  RenderFrame();
}
