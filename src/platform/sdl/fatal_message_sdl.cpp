// The fatal message that precedes an unsurvivable start-up failure, in a message box of SDL's.
#include <SDL.h>

#include "platform/log_queue.h"
#include "platform/process.h"
#include "platform/sdl/window_manager_sdl.h"

void FailFatally(const char* text) {
  // Standard error first: there may be no display for the message box.
  ErrorPrint("Fatal error: %s\n", text);
  FlushLog(LogFlushLimitMs);
  MessageBoxEndsWithTheProcess();
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Fatal error", text, nullptr);
  EndProcess(1);
}
