// The window's part of the machine's hooks: guest code's host calls and the notice's redraw.
#include "display/fullscreen.h"
#include "display/renderer.h"
#include "display/window.h"

void AddWindowHooks(MachineHooks* hooks) {
  hooks->blit = blit;
  hooks->toggleFullscreen = ToggleFullscreen;
  hooks->noticeChanged = [] { RenderFrame(); };
}
