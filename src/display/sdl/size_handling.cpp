/*
 * Carries a new client size through the layout to the pointer and the picture; LayoutScreen goes
 * first because both depend on its view rectangle.
 */
#include "display/size_handling.h"

#include "display/mouse_input.h"
#include "display/renderer.h"
#include "display/screen_layout.h"
#include "platform/sdl/window_sdl.h"

void HandleSize(int clientWidth, int clientHeight) {
  screenLayout.clientWidth = clientWidth;
  screenLayout.clientHeight = clientHeight;
  LayoutScreen();
  RefreshPointerOverView();
  ResizeRenderer();
}

void HandleCurrentSize() {
  int width, height;
  GetMainWindowClientSize(&width, &height);
  HandleSize(width, height);
}
