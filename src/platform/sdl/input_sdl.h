// Translation of SDL window and input events into window messages.
#pragma once
#include <SDL.h>
#include "platform/messages.h"

// Fills `message` from `event`; false when the event means nothing to the host.
bool TranslateSdlEvent(const SDL_Event& event, Message* message);
