// The end of the process when its X connection breaks. Xlib's own handler calls exit(), whose
// handlers can wait for ever on a thread that waits itself; this one flushes the log for a
// moment and ends at once.
#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include "platform/log_queue.h"
#include "platform/sdl/window_manager_sdl.h"
#include "platform/sdl/window_sdl.h"

[[noreturn]] static int EndOnLostConnection(Display*) {
  ErrorPrint("zuno: the connection to the X server was lost (the window was killed, or the server ended); ZUNO ends.\n");
  FlushLog(LogFlushLimitMs);
  _exit(1);
}

void EndWhenTheWindowSystemIsLost() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(mainWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // SDL has loaded libX11 already; borrowing its function spares the host a link to it.
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (!x11) return;
  auto setHandler = (decltype(&XSetIOErrorHandler))SDL_LoadFunction(x11, "XSetIOErrorHandler");
  if (setHandler) setHandler(EndOnLostConnection);
}
