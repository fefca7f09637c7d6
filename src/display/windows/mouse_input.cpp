// The mouse over SubWindow, whose client area is exactly the enlarged Screen: a position needs
// only a division by the scale. The system hides the pointer there (WM_SETCURSOR).
#include "display/mouse_input.h"

#include "display/screen_layout.h"
#include "machine/events.h"

int32_t lastMouseX, lastMouseY;

void HandleMouseMove(int32_t x, int32_t y) {
  int32_t column = x / screenLayout.scale, row = y / screenLayout.scale;
  if (column == lastMouseX && row == lastMouseY) return;
  lastMouseY = row;
  lastMouseX = column;
  HostHooks[SlotMouseMove](uint32_t(column), uint32_t(row));
}

void HandleMouseButton(bool down, int32_t button) {
  HostHooks[down ? SlotMouseDown : SlotMouseUp](uint32_t(button), 0);
}

void HandleMouseWheel(int32_t movement) { HostHooks[SlotMouseWheel](uint32_t(movement), 0); }

void HandleMouseLeave() {}
void RefreshPointerOverView() {}
