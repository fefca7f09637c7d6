// The failures of the libraries that make the window and its renderer. Xlib's own handler of
// protocol errors ends the process at once with its report alone (GLX refuses a context when
// address space runs short), and Mesa's software renderer crashes outright there. During the
// setup both become a failed setup, and so does a library that gives up with exit() (Mesa's
// shader scanner does when memory runs out, with status 2); after it, a refused request is routine: it is said, and the
// run goes on, unless it says that another program destroyed ZUNO's window, which ends it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/host_fault_linux.h"
#include "platform/linux/window_setup_x11.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "platform/sdl/window_manager_sdl.h"
#include "platform/sdl/window_sdl.h"

constexpr int RefusalsSaid = 5;  // after the setup; a flood of them says nothing new

static struct {
  bool settingUp;
  std::string firstInSetup;
  int saidAfterSetup;
  decltype(&XGetErrorText) getErrorText;
  decltype(&XSync) sync;
} xErrors;

static Window MainWindowId() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!mainWindow || !SDL_GetWindowWMInfo(mainWindow, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// Without its window ZUNO would run on unseen, and nobody could close it.
static bool WindowDestroyed(const XErrorEvent& error) {
  return (error.error_code == BadWindow || error.error_code == BadDrawable) && error.resourceid != 0 &&
         error.resourceid == MainWindowId();
}

static int TakeXError(Display* display, XErrorEvent* error) {
  char name[128] = "";
  if (xErrors.getErrorText) xErrors.getErrorText(display, error->error_code, name, sizeof name);
  char what[256];
  snprintf(what, sizeof what, "%s (error %d, request %d.%d)", name, error->error_code, error->request_code,
           error->minor_code);
  if (xErrors.settingUp) {
    if (xErrors.firstInSetup.empty()) xErrors.firstInSetup = what;
  } else if (WindowDestroyed(*error)) {
    ErrorPrint("zuno: another program destroyed ZUNO's window; ZUNO ends.\n");
    FlushLog(LogFlushLimitMs);
    _exit(1);
  } else if (xErrors.saidAfterSetup < RefusalsSaid) {
    ++xErrors.saidAfterSetup;
    ErrorPrint("zuno: the X server refused a request: %s; ZUNO goes on%s\n", what,
               xErrors.saidAfterSetup == RefusalsSaid ? " (further refusals are not said)" : "");
  }
  return 0;
}

static void EndOfProcessDuringSetup() {
  if (!xErrors.settingUp) return;  // ZUNO itself never ends by exit() during the setup
  ErrorPrint("zuno: a library that makes the window ended the process while the window was set up\n");
  FailFatally("Could not setup window.");
}

void BeginWindowSetup() {
  atexit(EndOfProcessDuringSetup);
  FlushLog(LogFlushLimitMs);  // a crash from here on ends the process without flushing
  EndFatallyOnHostFault("Could not setup window.");
  xErrors.settingUp = true;
  // SDL loads this very libX11 for its X11 driver; borrowing it spares the host a link to it.
  // The handler is the process's, so it can be set before any connection exists.
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (!x11) return;
  auto setHandler = (decltype(&XSetErrorHandler))SDL_LoadFunction(x11, "XSetErrorHandler");
  xErrors.getErrorText = (decltype(&XGetErrorText))SDL_LoadFunction(x11, "XGetErrorText");
  xErrors.sync = (decltype(&XSync))SDL_LoadFunction(x11, "XSync");
  if (setHandler) setHandler(TakeXError);
}

bool XErrorInWindowSetup(std::string* what) {
  *what = xErrors.firstInSetup;
  return !what->empty();
}

void FinishWindowSetup() {
  // The replies to the setup's last requests may still be on their way.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (xErrors.sync && SDL_GetWindowWMInfo(mainWindow, &info) && info.subsystem == SDL_SYSWM_X11)
    xErrors.sync(info.info.x11.display, 0);
  if (!xErrors.firstInSetup.empty()) {
    ReportWindowFailure();
    FailFatally("Could not setup window.");
  }
  xErrors.settingUp = false;
  EndFatallyOnHostFault(nullptr);
}
