/*
 * Scales in 64-bit integers, then steps down until picture and frame fit.
 */
#include "display/dpi_scale.h"

#include "machine/guest_map.h"

int32_t ScaleForDpi(int32_t scale, int32_t fromDpi, int32_t toDpi, int32_t workWidth,
                    int32_t workHeight, int32_t frameWidth, int32_t frameHeight) {
  int64_t from = fromDpi > 0 ? fromDpi : 96, to = toDpi > 0 ? toDpi : 96;
  // Adding half the divisor rounds halves up: 5 from 96 to 144 DPI gives 1536 / 192 = 8.
  int64_t wanted = (2 * int64_t(scale) * to + from) / (2 * from);
  while (wanted > 1 && (screenWidth * wanted + frameWidth > workWidth ||
                        screenHeight * wanted + frameHeight > workHeight))
    wanted--;
  return wanted < 1 ? 1 : int32_t(wanted);
}
