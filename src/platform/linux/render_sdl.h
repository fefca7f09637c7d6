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

// Clears the window to the margin grey, copies the texture to the view rectangle and presents,
// waiting for the vertical blank. 0 on success, else SDL's negative status.
int PresentScreen(int viewX, int viewY, int viewWidth, int viewHeight, uint8_t marginLevel);

// Frames presented so far: a present may have read events off the window system's connection.
extern uint64_t framesPresented;
