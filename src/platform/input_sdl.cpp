// Placeholder until the window's input translation lands.
#include "platform/input_sdl.h"

bool TranslateSdlEvent(const SDL_Event&, Message*) { return false; }
