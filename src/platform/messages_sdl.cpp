// The event queue over SDL: the main loop's wait and pump, and the watcher's reload request.
#include <SDL.h>

#include "platform/input_sdl.h"
#include "platform/messages.h"

static WindowProc windowProc;
static bool quitPosted;
static Uint32 programChangedEvent = (Uint32)-1;

void InitMessageQueue() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_Init(SDL_INIT_EVENTS);
  programChangedEvent = SDL_RegisterEvents(1);
}

void SetWindowProc(WindowProc proc) { windowProc = proc; }

void PostQuitMessage() { quitPosted = true; }

bool PostProgramChanged() {
  if (programChangedEvent == (Uint32)-1) return false;
  SDL_Event event{};
  event.type = programChangedEvent;
  return SDL_PushEvent(&event) == 1;
}

void WaitMessage(uint32_t timeoutMs) {
  if (timeoutMs < 1) timeoutMs = 1;
  SDL_WaitEventTimeout(nullptr, (int)timeoutMs);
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
  SDL_PumpEvents();
  SDL_Event event;
  while (!quitPosted &&
         SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    Message message;
    if (windowProc && ToMessage(event, &message)) windowProc(message);
  }
  // SDL_WaitEventTimeout looks at the window system once more before its own look and wait,
  // unless a poll sentinel is queued; the queue was just emptied, so that look would be wasted.
  SDL_Event sentinel{};
  sentinel.type = SDL_POLLSENTINEL;
  SDL_PushEvent(&sentinel);
  return !quitPosted;
}
