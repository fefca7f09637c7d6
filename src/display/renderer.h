// The picture: Screen converted through PixelColours into one texture, scaled to the view.
#pragma once
#include <cstdint>

// Makes the renderer and its texture for the window; fatal ("Could not setup window.") on failure.
void CreateRenderer();

// Clears the margins, draws the last uploaded picture into the view rectangle and presents it in
// step with the vertical blank. 0 on success.
int RenderFrame();

// After a size change: presents the last uploaded picture in the new layout.
void ResizeRenderer();

// Guest-callable (the blit hook): uploads all of Screen, then RenderFrame's status.
int blit();

// The renderer lost its device (deviceLost) or only its targets: rebuild what is gone and show
// the last picture again.
void ResetRenderer(bool deviceLost);

// The two halves of blit before the present, apart for measuring: 128 x 72 pixel bytes through
// PixelColours into ARGB rows `pitch` pixels apart, and that into the texture.
void ConvertPicture(const uint8_t* picture, uint32_t* pixels, int pitch);
bool UploadPicture(const uint8_t* picture);
