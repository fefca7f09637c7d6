#include "platform/linux/x11_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include "platform/linux/window_sdl.h"

// SDL has loaded libX11 already; borrowing its functions spares the host a link to it.
using XEventsQueuedFn = decltype(&XEventsQueued);
using XConnectionNumberFn = decltype(&XConnectionNumber);
static XEventsQueuedFn eventsQueued;
static Display* display;
static int displayFd = -1;
static bool lookedUp;

static void LookUpDisplay() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(mainWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (!x11) return;
  eventsQueued = (XEventsQueuedFn)SDL_LoadFunction(x11, "XEventsQueued");
  auto connectionNumber = (XConnectionNumberFn)SDL_LoadFunction(x11, "XConnectionNumber");
  if (!eventsQueued || !connectionNumber) return;
  display = info.info.x11.display;  // lives as long as SDL's video, whatever window is made
  displayFd = connectionNumber(display);
}

bool X11WaitUsable() {
  if (!lookedUp && mainWindow) {
    lookedUp = true;
    LookUpDisplay();
  }
  return display != nullptr;
}

bool X11WaitForInput(int wakeFd, uint32_t timeoutMs) {
  // Sends what is buffered, then takes in what has arrived: another user of the connection
  // may have read events off it, and they would not make it readable again.
  if (eventsQueued(display, QueuedAfterFlush) > 0) return false;
  pollfd fds[2] = {{displayFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  poll(fds, 2, (int)timeoutMs);
  // A broken connection stays readable: give the waiting back to SDL rather than spin on it.
  if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) display = nullptr;
  return fds[1].revents & POLLIN;
}
