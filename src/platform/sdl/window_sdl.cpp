#include "platform/sdl/window_sdl.h"

#include "platform/sdl/window_manager_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>

SDL_Window* mainWindow;

// Without a display SDL falls back to a driver that shows nothing: the host would run with no
// window that anybody could see or close. Only a driver chosen on purpose may do that.
static bool ShowsNothing(const char* driver) {
  return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

bool NoVisibleVideoDriver() {
  return !SDL_WasInit(SDL_INIT_VIDEO) ||
         (ShowsNothing(SDL_GetCurrentVideoDriver()) && !SDL_GetHint(SDL_HINT_VIDEODRIVER));
}

bool CreateMainWindow(const char* title, int width, int height) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || NoVisibleVideoDriver()) return false;
  SDL_StopTextInput();  // characters never reach guest code
  SDL_Rect screen{0, 0, width, height};
  SDL_GetDisplayBounds(0, &screen);
  int left = screen.x + screen.w / 2 - width / 2;
  int top = screen.y + screen.h / 2 - height / 2;
  mainWindow = SDL_CreateWindow(title, left, top, width, height,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (mainWindow) EndWhenTheWindowSystemIsLost();
  return mainWindow != nullptr;
}

void SetMainWindowMinimumSize(int width, int height) {
  SDL_SetWindowMinimumSize(mainWindow, width, height);
}

void ShowMainWindow() {
  SDL_ShowWindow(mainWindow);
  SDL_RaiseWindow(mainWindow);
  SDL_SetWindowInputFocus(mainWindow);
}

void GetMainWindowClientSize(int* width, int* height) {
  *width = *height = 0;
  if (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_MINIMIZED) return;
  SDL_GetWindowSize(mainWindow, width, height);
}

void SetMainWindowIcon(const uint32_t* argb, int size) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), size, size, 32,
                                                         size * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(mainWindow, icon);
  SDL_FreeSurface(icon);
}

// SDL has loaded libX11 already; borrowing its two functions spares the host a link to it.
using XInternAtomFn = unsigned long (*)(void*, const char*, int);
using XChangePropertyFn = int (*)(void*, unsigned long, unsigned long, unsigned long, int, int,
                                  const unsigned char*, int);

void RequestDarkTitleBar() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(mainWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (!x11) return;
  auto internAtom = (XInternAtomFn)SDL_LoadFunction(x11, "XInternAtom");
  auto changeProperty = (XChangePropertyFn)SDL_LoadFunction(x11, "XChangeProperty");
  if (internAtom && changeProperty) {
    void* display = info.info.x11.display;
    unsigned long variant = internAtom(display, "_GTK_THEME_VARIANT", 0);
    unsigned long utf8 = internAtom(display, "UTF8_STRING", 0);
    const char dark[] = "dark";
    changeProperty(display, info.info.x11.window, variant, utf8, 8, 0 /* PropModeReplace */,
                   reinterpret_cast<const unsigned char*>(dark), 4);
  }
  SDL_UnloadObject(x11);  // only drops our reference: SDL keeps the library loaded
}

void ShowPointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }
