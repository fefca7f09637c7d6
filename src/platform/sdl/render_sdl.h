// The SDL 2D renderer on the main window: one streaming texture, nearest scaling, vsync.
#pragma once
#include <cstdint>

// Creates the renderer (vsync) and the width x height ARGB8888 streaming texture. False on failure.
bool CreateScreenRenderer(int textureWidth, int textureHeight);
// Throws both away and makes them again, for a lost device. False on failure.
bool RecreateScreenRenderer();

// Gives the texture's pixels for writing (pitch in pixels); null on failure. Unlock uploads them.
uint32_t* LockScreenTexture(int* pitch);
void UnlockScreenTexture();

// A second, small texture for a band over the picture (made on first use, as big as given once);
// the same locking as the screen texture. Null on failure.
uint32_t* LockBandTexture(int maxWidth, int maxHeight, int* pitch);
void UnlockBandTexture();

// The top-left texelWidth x rows texels of the band texture, drawn at (x, y, width, height).
struct BandPlacement {
  int x, y, width, height;
  int texelWidth, rows;
};

// Clears the window to the margin grey, copies the texture to the view rectangle, the band over
// it when there is one, and presents, waiting for the vertical blank. 0 on success, else SDL's
// negative status.
int PresentScreen(int viewX, int viewY, int viewWidth, int viewHeight, uint8_t marginLevel,
                  const BandPlacement* band);

// Frames presented so far: a present may have read events off the window system's connection.
extern uint64_t framesPresented;
