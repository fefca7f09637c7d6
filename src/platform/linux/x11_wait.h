// The main loop's wait done on the X connection itself when SDL's video driver is x11: SDL's
// own wait reads the connection several times per pass even when nothing has come.
#pragma once
#include <cstdint>

// True once the window exists on an X server and its connection can be waited on.
bool X11WaitUsable();

// Returns at once when Xlib holds events; otherwise sleeps until the X connection or wakeFd
// becomes readable, or timeoutMs have passed. True when it saw wakeFd readable.
bool X11WaitForInput(int wakeFd, uint32_t timeoutMs);
