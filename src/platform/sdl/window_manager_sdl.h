// What the SDL code asks of the window system under it, implemented by each SDL host.
// Whether a fullscreen request of SDL's gets an answer: on X11 it is a request to the window
// manager (_NET_WM_STATE_FULLSCREEN), and with none that supports it, nothing happens to the
// window while SDL already takes the screen's size as the window's.
#pragma once

// False only on X11 when no running window manager lists _NET_WM_STATE_FULLSCREEN as supported.
bool WindowManagerDoesFullscreen();

// Around the making of the window and its renderer: from BeginWindowSetup on, a request the
// window system refuses, or a crash inside the libraries that make them (Mesa's software
// renderer when address space runs short), fails the setup with the fatal message and status 1,
// as a window or renderer that cannot be made does. FinishWindowSetup ends that; a refused
// request after it is said on standard error and the run goes on.
void BeginWindowSetup();
void FinishWindowSetup();

// Once the window exists: when the connection to the window system breaks (the window killed by
// xkill, the X server gone), the process says so and ends with status 1 within the usual moment
// for the log, instead of hanging in the exit handlers that the X library's own handler runs.
void EndWhenTheWindowSystemIsLost();

// Before a message box: SDL shows it from a process of its own (a fork on X11), which must end
// when ZUNO does, also when ZUNO is killed while the box is up.
void MessageBoxEndsWithTheProcess();
