/*
 * Draws the host's picture through one SDL renderer and two streaming textures, all held in
 * file-level state. A frame is written by locking a texture, filling its pixels and unlocking it,
 * and PresentScreen then composes both textures into the window. The screen texture is made along
 * with the renderer, while the band texture waits for its first lock. Creation must come first,
 * since the other calls work on what it leaves behind.
 */
#include "platform/sdl/render_sdl.h"

#include <SDL.h>

#include "platform/sdl/window_sdl.h"

static SDL_Renderer* screenRenderer;
static SDL_Texture* screenTexture;
static SDL_Texture* bandTexture;
// Kept from the first creation so that RecreateScreenRenderer can rebuild at the same size without
// being told it.
static int screenTextureWidth, screenTextureHeight;

static bool CreateScreenTexture() {
  screenTexture = SDL_CreateTexture(screenRenderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, screenTextureWidth,
                                    screenTextureHeight);
  return screenTexture && SDL_SetTextureScaleMode(screenTexture, SDL_ScaleModeNearest) == 0;
}

bool CreateScreenRenderer(int textureWidth, int textureHeight) {
  screenTextureWidth = textureWidth;
  screenTextureHeight = textureHeight;
  screenRenderer = SDL_CreateRenderer(mainWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  return screenRenderer && CreateScreenTexture();
}

bool RecreateScreenRenderer() {
  // Textures go before the renderer: SDL_DestroyRenderer frees the textures that belong to it, and
  // destroying them afterwards would touch freed memory.
  if (bandTexture) SDL_DestroyTexture(bandTexture);
  if (screenTexture) SDL_DestroyTexture(screenTexture);
  if (screenRenderer) SDL_DestroyRenderer(screenRenderer);
  screenTexture = nullptr;
  // Null makes the next LockBandTexture create the band texture on the new renderer.
  bandTexture = nullptr;
  return CreateScreenRenderer(screenTextureWidth, screenTextureHeight);
}

// SDL gives these pixels for writing only and need not keep the old ones, so the caller fills the
// whole picture. Rows are stepped by the pitch, which may exceed the width: 2560 bytes per row is
// a pitch of 640.
uint32_t* LockScreenTexture(int* pitch) {
  void* pixels = nullptr;
  int bytesPerRow = 0;
  if (!screenTexture || SDL_LockTexture(screenTexture, nullptr, &pixels, &bytesPerRow) != 0)
    return nullptr;
  *pitch = bytesPerRow / 4;
  return static_cast<uint32_t*>(pixels);
}

void UnlockScreenTexture() { SDL_UnlockTexture(screenTexture); }

uint64_t framesPresented;

uint32_t* LockBandTexture(int maxWidth, int maxHeight, int* pitch) {
  // The maximum sizes matter only here; later calls get the existing texture whatever they pass.
  if (!bandTexture && screenRenderer) {
    bandTexture = SDL_CreateTexture(screenRenderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, maxWidth, maxHeight);
    if (bandTexture && SDL_SetTextureScaleMode(bandTexture, SDL_ScaleModeNearest) != 0) {
      // Dropped rather than kept with the wrong scaling, so the next call tries again.
      SDL_DestroyTexture(bandTexture);
      bandTexture = nullptr;
    }
  }
  void* pixels = nullptr;
  int bytesPerRow = 0;
  if (!bandTexture || SDL_LockTexture(bandTexture, nullptr, &pixels, &bytesPerRow) != 0) return nullptr;
  *pitch = bytesPerRow / 4;
  return static_cast<uint32_t*>(pixels);
}

void UnlockBandTexture() { SDL_UnlockTexture(bandTexture); }

int PresentScreen(int viewX, int viewY, int viewWidth, int viewHeight, uint8_t marginLevel,
                  const BandPlacement* band) {
  if (!screenRenderer) return -1;
  SDL_Rect view{viewX, viewY, viewWidth, viewHeight};
  // Each step runs only if those before it succeeded, so the status returned is that of the first
  // failure.
  int status = SDL_SetRenderDrawColor(screenRenderer, marginLevel, marginLevel, marginLevel, 255);
  if (status == 0) status = SDL_RenderClear(screenRenderer);
  if (status == 0) status = SDL_RenderCopy(screenRenderer, screenTexture, nullptr, &view);
  if (status == 0 && band && bandTexture) {
    SDL_Rect source{0, 0, band->texelWidth, band->rows};
    SDL_Rect target{band->x, band->y, band->width, band->height};
    status = SDL_RenderCopy(screenRenderer, bandTexture, &source, &target);
  }
  // Reached even after a failed draw, so the frame is counted either way.
  SDL_RenderPresent(screenRenderer);
  ++framesPresented;
  return status;
}
