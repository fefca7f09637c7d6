// The event queue over SDL: the main loop's wait and pump, and the watcher's reload request.
#include <SDL.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

#include "platform/sdl/input_sdl.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/linux/x11_wait.h"

static WindowProc windowProc;
static bool quitPosted;
static Uint32 programChangedEvent = (Uint32)-1;
static int reloadWake = -1;  // readable while a reload request may be queued and unhandled
static bool reloadWakeSeen;  // the wait found reloadWake readable: the pump resets it
static volatile sig_atomic_t interrupted;  // set by the handler of QuitOnInterrupt

void InitMessageQueue() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_Init(SDL_INIT_EVENTS);
  programChangedEvent = SDL_RegisterEvents(1);
  reloadWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// The counter only grows until the pump reads it; a write cannot fail short of a full counter,
// and a full counter is readable all the same.
static void SetReloadWake() {
  uint64_t one = 1;
  if (reloadWake >= 0 && write(reloadWake, &one, sizeof one) != sizeof one) return;
}

static void ResetReloadWake() {
  uint64_t count;
  if (reloadWakeSeen && read(reloadWake, &count, sizeof count) != sizeof count) return;
  reloadWakeSeen = false;
}

void SetWindowProc(WindowProc proc) { windowProc = proc; }

void PostQuit() { quitPosted = true; }

// Only a flag and the wake's write, both safe in a handler; the wait ends and the pump quits.
static void TakeInterrupt(int) {
  interrupted = 1;
  SetReloadWake();
}

void QuitOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = TakeInterrupt;
  action.sa_flags = SA_RESTART | SA_RESETHAND;  // the second signal has its default effect
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool PostProgramChanged() {
  if (programChangedEvent == (Uint32)-1) return false;
  SDL_Event event{};
  event.type = programChangedEvent;
  if (SDL_PushEvent(&event) != 1) return false;
  SetReloadWake();  // after the push: whatever wait comes next ends before the pump takes it
  return true;
}

// Waiting on the X connection ourselves spares the reads SDL's wait makes of it before and
// after sleeping; SDL's wait remains for every other video driver.
static bool WaitsOnX11() { return reloadWake >= 0 && X11WaitUsable(); }

// SDL's pump is one round of reads on the X connection even when nothing has come, so a pass
// pumps only when something may have: the connection or the reload wake became readable. For a
// while after input, every pass pumps all the same: SDL hands on a focus change some 200 ms after
// it came, from a later pump. And once in a long while, for SDL's other timed work (it keeps the
// screen saver off every 30 s).
constexpr int PumpPassesAfterInput = 20;   // at least 20 passes, 0.5 s when idle
constexpr int PumpPassesAtMost = 300;      // about 9 s of idle passes
static int passesToPump;                   // passes that pump whatever the wait saw
static int passesSincePump;
static bool pumpedSinceWait;
static bool wakeAlone;  // the wait saw the reload wake and the window system had sent nothing

bool WaitMessage(uint64_t now, uint64_t timeoutNs) {
  uint64_t deadline = now + timeoutNs;
  if (!WaitsOnX11()) {
    uint64_t current = ClockNanoseconds();
    uint64_t left = (int64_t)(deadline - current) > 0 ? deadline - current : 0;
    SDL_WaitEventTimeout(nullptr, (int)((left + 999999) / 1000000));  // rounded up
    return true;
  }
  if (quitPosted || interrupted) return true;
  uint32_t seen = X11WaitForInput(reloadWake, deadline, pumpedSinceWait);
  pumpedSinceWait = false;
  reloadWakeSeen = seen & X11Wake;
  // Such a pass does not count as one that pumped: the long-while pump still comes on time.
  wakeAlone = seen == X11Wake && passesToPump == 0 && ++passesSincePump < PumpPassesAtMost;
  if (wakeAlone) return true;
  if (seen & X11Input) passesToPump = PumpPassesAfterInput;
  if (seen || passesToPump > 0 || ++passesSincePump >= PumpPassesAtMost) {
    if (passesToPump > 0) --passesToPump;
    passesSincePump = 0;
    return true;
  }
  return false;
}

static bool ToMessage(const SDL_Event& event, Message* message) {
  if (event.type == programChangedEvent) {
    *message = {MsgProgramChanged, 0, 0};
    return true;
  }
  return TranslateSdlEvent(event, message);
}

// One look at the window system per pass, not one per event as SDL_PollEvent takes: each look
// is a round of reads on the X connection.
bool PumpMessages() {
  ResetReloadWake();  // before the queue is emptied: a later request wakes the next wait
  if (interrupted) quitPosted = true;
  // A reload, or the interrupt's wake, alone: SDL's queue holds the request, the connection nothing.
  if (!wakeAlone || !WaitsOnX11()) {
    SDL_PumpEvents();
    pumpedSinceWait = true;
  }
  wakeAlone = false;
  SDL_Event event;
  while (!quitPosted &&
         SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    Message message;
    if (windowProc && ToMessage(event, &message)) windowProc(message);
  }
  if (WaitsOnX11()) return !quitPosted;
  // SDL_WaitEventTimeout looks at the window system once more before its own look and wait,
  // unless a poll sentinel is queued; the queue was just emptied, so that look would be wasted.
  SDL_Event sentinel{};
  sentinel.type = SDL_POLLSENTINEL;
  SDL_PushEvent(&sentinel);
  return !quitPosted;
}
