// ZUNO's start-up, the same on every host once the main has read its arguments and set up its
// standard streams: every step hands the next what it needs, in this order.
#pragma once
#include "machine/machine_hooks.h"

// The machine, the message queue, the program file and the window, then `hooks` with the
// captures and the input recording in front of them handed to the machine (the window exists for
// them now), the first load and the main loop, which ends the process. With `quitOnInterrupt`,
// Ctrl+C or a request to end closes ZUNO as the window does.
[[noreturn]] void RunZuno(MachineHooks hooks, bool quitOnInterrupt);
