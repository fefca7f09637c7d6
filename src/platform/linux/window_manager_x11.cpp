#include "platform/sdl/window_manager_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/window_sdl.h"

// SDL has loaded libX11 already; borrowing its functions spares the host a link to it.
struct X11Functions {
  decltype(&XInternAtom) internAtom;
  decltype(&XGetWindowProperty) getWindowProperty;
  decltype(&XFree) free;
  decltype(&XSync) sync;
  decltype(&XSetErrorHandler) setErrorHandler;
};

static bool LoadFunctions(void* x11, X11Functions* f) {
  f->internAtom = (decltype(f->internAtom))SDL_LoadFunction(x11, "XInternAtom");
  f->getWindowProperty = (decltype(f->getWindowProperty))SDL_LoadFunction(x11, "XGetWindowProperty");
  f->free = (decltype(f->free))SDL_LoadFunction(x11, "XFree");
  f->sync = (decltype(f->sync))SDL_LoadFunction(x11, "XSync");
  f->setErrorHandler = (decltype(f->setErrorHandler))SDL_LoadFunction(x11, "XSetErrorHandler");
  return f->internAtom && f->getWindowProperty && f->free && f->sync && f->setErrorHandler;
}

// The `count` values of a 32-bit property (Window, Atom: longs in Xlib); nullptr when absent.
static unsigned long* ReadProperty(const X11Functions& f, Display* display, Window window,
                                   const char* name, Atom type, unsigned long* count) {
  Atom gotType;
  int format;
  unsigned long after;
  unsigned char* data = nullptr;
  *count = 0;
  int status = f.getWindowProperty(display, window, f.internAtom(display, name, False), 0, 1024,
                                   False, type, &gotType, &format, count, &after, &data);
  if (status != Success || !data || format != 32 || *count == 0) {
    if (data) f.free(data);
    *count = 0;
    return nullptr;
  }
  return reinterpret_cast<unsigned long*>(data);
}

// A window manager that died leaves its check window named on the root: the window itself must
// still name itself. Asking about a window that is gone raises an X error, which SDL's handler
// would treat as fatal; a handler of our own takes it for the time of the question.
static bool errorSeen;
static int NoteError(Display*, XErrorEvent*) {
  errorSeen = true;
  return 0;
}

static bool WindowManagerRuns(const X11Functions& f, Display* display, Window root) {
  unsigned long count;
  unsigned long* check = ReadProperty(f, display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &count);
  if (!check) return false;
  Window wm = check[0];
  f.free(check);
  f.sync(display, False);
  errorSeen = false;
  auto previous = f.setErrorHandler(NoteError);
  unsigned long* self = ReadProperty(f, display, wm, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &count);
  f.sync(display, False);
  f.setErrorHandler(previous);
  bool runs = self && !errorSeen && self[0] == wm;
  if (self) f.free(self);
  return runs;
}

static bool SupportsFullscreen(const X11Functions& f, Display* display, Window root) {
  unsigned long count;
  unsigned long* supported = ReadProperty(f, display, root, "_NET_SUPPORTED", XA_ATOM, &count);
  Atom fullscreen = f.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  bool found = false;
  for (unsigned long i = 0; i < count && !found; i++) found = supported[i] == fullscreen;
  if (supported) f.free(supported);
  return found;
}

bool WindowManagerDoesFullscreen() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(mainWindow, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  void* x11 = SDL_LoadObject("libX11.so.6");
  X11Functions f;
  bool does = true;
  if (x11 && LoadFunctions(x11, &f)) {
    Display* display = info.info.x11.display;
    Window root = DefaultRootWindow(display);
    does = WindowManagerRuns(f, display, root) && SupportsFullscreen(f, display, root);
  }
  if (x11) SDL_UnloadObject(x11);  // only drops our reference: SDL keeps the library loaded
  return does;
}
