// The picture's whole scale for a monitor's DPI: the first window size, and the size after a
// move to a monitor of another scale.
#pragma once
#include <cstdint>

// A window made for `scale` at `fromDpi`, shown at `toDpi`: scale x toDpi / fromDpi rounded to
// the nearest whole scale (halves up), then lowered until its client area, 128 x scale by
// 72 x scale, with the frame (frameWidth by frameHeight) around it fits the work area; at least
// 1. A DPI of 0 or less counts as 96. At 96 DPI InitialScale gives the 640 x 360 client area.
int32_t ScaleForDpi(int32_t scale, int32_t fromDpi, int32_t toDpi, int32_t workWidth,
                    int32_t workHeight, int32_t frameWidth, int32_t frameHeight);
