// Where the enlarged Screen stands in the window: the largest whole scale that fits, centred.
#pragma once
#include <cstdint>

constexpr int32_t InitialScale = 5;  // the first client area is 640 x 360
constexpr uint8_t MarginLevel = 17;  // margins are RGB(17, 17, 17)

// All in window pixels. viewWidth/viewHeight are always 128/72 x scale; viewX/viewY are
// negative when the client area is smaller than the unscaled Screen.
struct ScreenLayout {
  int32_t clientWidth;
  int32_t clientHeight;
  int32_t scale;
  int32_t viewX;
  int32_t viewY;
  int32_t viewWidth;
  int32_t viewHeight;
};

extern ScreenLayout screenLayout;

// Reads clientWidth/clientHeight, writes scale and the view rectangle. Integers only.
void LayoutScreen();
