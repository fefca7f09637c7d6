// Screen pictures as files: a PNG of one picture and an animated GIF of many, each Screen pixel a
// scale x scale block. Both use one 256-entry palette in which entry p is the colour of pixel
// byte p, so the files hold exactly the window's colours.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int DefaultPictureScale = 4;
constexpr int MaxPictureScale = 64;

// Writes the 128 x 72 pixel bytes of `screen` to a PNG at `path`. False, with the reason in
// `error`, when the file cannot be written.
bool WriteScreenPng(const char* path, const uint8_t* screen, int scale, std::string* error);
// The same on a stream opened for writing, which it closes.
bool WriteScreenPngOn(std::FILE* stream, const uint8_t* screen, int scale, std::string* error);

// Starts a looping GIF at `path` (one GIF at a time). False, with the reason in `error`, when the
// file cannot be made.
bool BeginGif(const char* path, int scale, std::string* error);

// The same on a stream opened for writing, which the GIF takes over (EndGif closes it, and so does
// a failed start).
bool BeginGifOn(std::FILE* stream, int scale, std::string* error);

// Adds `screen` as the next frame, shown at `clock` (milliseconds, 32 bits, wrapping). A frame is
// written once the next one (or the end) tells how long it stays on: it is held until then, and a
// frame replaced within the same hundredth of a second is left out, since a GIF cannot show it.
// Only the rectangle that changed is written. False once writing has failed.
bool AddGifFrame(const uint8_t* screen, uint32_t clock);

// Writes the held frame, shown until `clock`, and closes the file. False, with the reason in
// `error`, when anything written since BeginGif failed; the file then ends after the last frame
// that was written whole, a GIF of the frames so far.
bool EndGif(uint32_t clock, std::string* error);

// Whether a GIF is open, and how many frames it holds so far (the held one included).
bool GifOpen();
uint64_t GifFrameCount();
// The frames written to the file whole so far (the held one not yet).
uint64_t GifPicturesWritten();
