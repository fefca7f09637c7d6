// The main loop's wait done on the X connection itself when SDL's video driver is x11: SDL's
// own wait reads the connection several times per pass even when nothing has come.
#pragma once
#include <cstdint>

// True once the window exists on an X server and its connection can be waited on.
bool X11WaitUsable();

// What ended a wait (bits).
constexpr uint32_t X11Input = 1;  // Xlib holds events, or the connection became readable
constexpr uint32_t X11Wake = 2;   // wakeFd became readable

// Returns X11Input at once when Xlib or SDL holds events. Otherwise sleeps until the X connection or
// wakeFd becomes readable, or until ClockNanoseconds() reaches `deadline`; 0 on the timeout. In an idle pass that is
// one system call: the connection is flushed and read only when it was used since the last wait
// (`pumped`: events were taken off it; requests made; a frame presented), since only then can
// requests wait in Xlib's buffer or events have been read off the socket into a queue. Events
// are queued with SDL by the pump and by the reload request, which also makes wakeFd readable.
uint32_t X11WaitForInput(int wakeFd, uint64_t deadline, bool pumped);
