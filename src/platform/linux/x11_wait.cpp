#include "platform/linux/x11_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <errno.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/sdl/render_sdl.h"
#include "platform/sdl/window_sdl.h"

// SDL has loaded libX11 already; borrowing its functions spares the host a link to it.
using XEventsQueuedFn = decltype(&XEventsQueued);
using XConnectionNumberFn = decltype(&XConnectionNumber);
static XEventsQueuedFn eventsQueued;
static Display* display;
static int displayFd = -1;
static bool lookedUp;

// One epoll set for the whole run: the X connection and the wake descriptor.
static int waitSet = -1;
static int waitSetWake = -1;
static bool finePrecision = true;  // epoll_pwait2 is there (Linux 5.11 on)

// What the connection had seen at the last flush and read: Xlib's request count and the frames.
static unsigned long requestsChecked;
static uint64_t framesChecked;

static void LookUpDisplay() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(mainWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (!x11) return;
  eventsQueued = (XEventsQueuedFn)SDL_LoadFunction(x11, "XEventsQueued");
  auto connectionNumber = (XConnectionNumberFn)SDL_LoadFunction(x11, "XConnectionNumber");
  if (!eventsQueued || !connectionNumber) return;
  int fd = connectionNumber(info.info.x11.display);
  waitSet = epoll_create1(EPOLL_CLOEXEC);
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.u32 = X11Input;
  if (waitSet < 0 || epoll_ctl(waitSet, EPOLL_CTL_ADD, fd, &watch) != 0) return;
  display = info.info.x11.display;  // lives as long as SDL's video, whatever window is made
  displayFd = fd;
  requestsChecked = NextRequest(display) - 1;
  framesChecked = framesPresented - 1;  // the first wait looks
}

bool X11WaitUsable() {
  if (!lookedUp && mainWindow) {
    lookedUp = true;
    LookUpDisplay();
  }
  return display != nullptr;
}

static bool AddWake(int wakeFd) {
  if (wakeFd == waitSetWake) return true;
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.u32 = X11Wake;
  if (epoll_ctl(waitSet, EPOLL_CTL_ADD, wakeFd, &watch) != 0) return false;
  waitSetWake = wakeFd;
  return true;
}

// Sends what is buffered, then takes in what has arrived: whoever used the connection may have
// read events off it, and they would not make it readable again. And SDL may have queued events
// of its own while it was used (a size or fullscreen change).
static bool EventsAfterFlush(bool pumped) {
  if (!pumped && NextRequest(display) == requestsChecked + 1 && framesPresented == framesChecked) return false;
  bool held = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
              eventsQueued(display, QueuedAfterFlush) > 0;
  requestsChecked = NextRequest(display) - 1;
  framesChecked = framesPresented;
  return held;
}

static int WaitOnSet(epoll_event* events, int count, uint64_t timeoutNs) {
  if (finePrecision) {
    timespec timeout{(time_t)(timeoutNs / 1000000000), (long)(timeoutNs % 1000000000)};
    int n = epoll_pwait2(waitSet, events, count, &timeout, nullptr);
    if (n >= 0 || errno != ENOSYS) return n;
    finePrecision = false;
  }
  return epoll_wait(waitSet, events, count, (int)((timeoutNs + 999999) / 1000000));  // rounded up
}

uint32_t X11WaitForInput(int wakeFd, uint64_t deadline, bool pumped) {
  if (QLength(display) > 0 || EventsAfterFlush(pumped)) return X11Input;
  if (!AddWake(wakeFd)) {
    display = nullptr;  // SDL's own wait takes over
    return X11Input;
  }
  epoll_event events[2];
  // Timed from now, just before the wait: the flush and reads above, and a busy machine that
  // held the thread meanwhile, must not make the tick later.
  uint64_t now = ClockNanoseconds();
  int n = WaitOnSet(events, 2, (int64_t)(deadline - now) > 0 ? deadline - now : 0);
  uint32_t seen = 0;
  for (int i = 0; i < n; ++i) {
    seen |= events[i].data.u32;
    // A broken connection stays readable: give the waiting back to SDL rather than spin on it.
    if (events[i].data.u32 == X11Input && (events[i].events & (EPOLLERR | EPOLLHUP))) display = nullptr;
  }
  return seen;
}
