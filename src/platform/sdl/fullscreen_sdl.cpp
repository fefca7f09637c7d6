#include "platform/sdl/fullscreen_sdl.h"

#include <SDL.h>

#include "platform/sdl/window_sdl.h"
#include "platform/sdl/window_manager_sdl.h"

// Fullscreen is SDL's fullscreen-desktop, or, where no window manager would answer that, a
// borderless window that the host has laid over the display itself. Nothing else takes the
// window's border away, so the missing border marks the second kind.
bool IsMainWindowFullscreen() {
  Uint32 flags = SDL_GetWindowFlags(mainWindow);
  return (flags & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS)) != 0;
}

bool GetMainWindowPlacement(WindowPlacement* placement) {
  SDL_GetWindowPosition(mainWindow, &placement->x, &placement->y);
  SDL_GetWindowSize(mainWindow, &placement->width, &placement->height);
  placement->maximised = (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_MAXIMIZED) != 0;
  return placement->width > 0 && placement->height > 0;
}

static int OverlapArea(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect overlap;
  return SDL_IntersectRect(&a, &b, &overlap) ? overlap.w * overlap.h : 0;
}

// SDL goes fullscreen on the display under the window's centre; the host wants the display
// that holds most of the window, the primary one when it lies on none.
static int DisplayHoldingMostOfWindow() {
  SDL_Rect window;
  SDL_GetWindowPosition(mainWindow, &window.x, &window.y);
  SDL_GetWindowSize(mainWindow, &window.w, &window.h);
  int best = 0, bestArea = 0;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    int area = OverlapArea(window, bounds);
    if (area > bestArea) best = i, bestArea = area;
  }
  return best;
}

// SDL would take the display's size as the window's at once, and the picture would be laid out
// for a size that the window never gets: only its top-left part would show.
static bool CoverDisplayByHand(int display) {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  SDL_SetWindowBordered(mainWindow, SDL_FALSE);
  SDL_SetWindowPosition(mainWindow, bounds.x, bounds.y);
  SDL_SetWindowSize(mainWindow, bounds.w, bounds.h);
  SDL_RaiseWindow(mainWindow);
  return true;
}

bool EnterDesktopFullscreen() {
  int display = DisplayHoldingMostOfWindow();
  if (!WindowManagerDoesFullscreen()) return CoverDisplayByHand(display);
  if (display != SDL_GetWindowDisplayIndex(mainWindow))
    SDL_SetWindowPosition(mainWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  return SDL_SetWindowFullscreen(mainWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool LeaveDesktopFullscreen(const WindowPlacement& placement) {
  if (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_BORDERLESS)
    SDL_SetWindowBordered(mainWindow, SDL_TRUE);
  else if (SDL_SetWindowFullscreen(mainWindow, 0) != 0)
    return false;
  if (placement.maximised) {
    SDL_MaximizeWindow(mainWindow);
  } else {
    if (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(mainWindow);
    SDL_SetWindowSize(mainWindow, placement.width, placement.height);
    SDL_SetWindowPosition(mainWindow, placement.x, placement.y);
  }
  return true;
}
