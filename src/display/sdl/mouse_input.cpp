#include "display/mouse_input.h"

#include "display/screen_layout.h"
#include "machine/events.h"
#include "platform/sdl/window_sdl.h"

int32_t lastMouseX, lastMouseY;

// Where the pointer is in the window, as the last move reported it. Buttons and the wheel are
// hit-tested against it, as SDL itself stamps them with that position.
static int32_t pointerX, pointerY;
static bool pointerInWindow;
static bool pointerHidden;

static bool PointerOverView() {
  const ScreenLayout& l = screenLayout;
  int32_t x = pointerX - l.viewX, y = pointerY - l.viewY;
  return pointerInWindow && x >= 0 && y >= 0 && x < l.viewWidth && y < l.viewHeight;
}

// No pointer over the picture, the arrow over the margins.
void RefreshPointerOverView() {
  bool hide = PointerOverView();
  if (hide == pointerHidden) return;
  pointerHidden = hide;
  ShowPointer(!hide);
}

void HandleMouseMove(int32_t x, int32_t y) {
  pointerX = x, pointerY = y, pointerInWindow = true;
  RefreshPointerOverView();
  if (!PointerOverView()) return;
  const ScreenLayout& l = screenLayout;
  int32_t column = (x - l.viewX) / l.scale, row = (y - l.viewY) / l.scale;
  if (column == lastMouseX && row == lastMouseY) return;
  lastMouseY = row;
  lastMouseX = column;
  HostHooks[SlotMouseMove](uint32_t(column), uint32_t(row));
}

void HandleMouseButton(bool down, int32_t button) {
  if (PointerOverView()) HostHooks[down ? SlotMouseDown : SlotMouseUp](uint32_t(button), 0);
}

void HandleMouseWheel(int32_t movement) {
  if (PointerOverView()) HostHooks[SlotMouseWheel](uint32_t(movement), 0);
}

void HandleMouseLeave() {
  pointerInWindow = false;
  RefreshPointerOverView();
}
