// The mouse over the view rectangle: positions in Screen pixels, buttons, wheel, the pointer.
#pragma once
#include <cstdint>

// The Screen pixel of the last delivered move. Start at 0 and are never reset.
extern int32_t lastMouseX, lastMouseY;

// x, y in window client coordinates.
void HandleMouseMove(int32_t x, int32_t y);
// button: 0 left, 1 middle, 2 right. Only over the view; the mouse is not captured.
void HandleMouseButton(bool down, int32_t button);
// movement: signed, 120 per notch, positive away from the user.
void HandleMouseWheel(int32_t movement);
void HandleMouseLeave();

// The layout changed under a resting pointer: hide or show the pointer for where it now is.
void RefreshPointerOverView();
