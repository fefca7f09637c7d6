// SDL keys as the Windows virtual-key codes that guest programs see.
#pragma once
#include <SDL.h>
#include <cstdint>

// Letters follow the layout's label (the key code); every other key its US position (the
// scancode). 0 for a key that has no virtual-key code.
uint8_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);
