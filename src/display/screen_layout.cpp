#include "display/screen_layout.h"

#include "machine/guest_map.h"

ScreenLayout screenLayout;

void LayoutScreen() {
  ScreenLayout& l = screenLayout;
  l.scale = 1;
  l.viewWidth = screenWidth;
  l.viewHeight = screenHeight;
  while ((l.scale + 1) * screenWidth <= l.clientWidth &&
         (l.scale + 1) * screenHeight <= l.clientHeight) {
    l.scale++;
    l.viewWidth = screenWidth * l.scale;
    l.viewHeight = screenHeight * l.scale;
  }
  // Halves truncate toward zero, so an odd spare pixel goes to the right or bottom margin.
  l.viewX = l.clientWidth / 2 - l.viewWidth / 2;
  l.viewY = l.clientHeight / 2 - l.viewHeight / 2;
}
