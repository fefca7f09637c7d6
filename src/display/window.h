#pragma once
#include "machine/machine_hooks.h"

// Creates the window and the renderer, shows the window and presents a first frame.
// Fatal ("Could not setup window.") on failure.
int SetupWindow();

// The window's hooks: blit and ToggleFullscreen for guest code, and a new frame after every
// change of the notice. Handed to the machine once the window is set up.
void AddWindowHooks(MachineHooks* hooks);
