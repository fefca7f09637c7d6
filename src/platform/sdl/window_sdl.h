// The one SDL window of the host: creation, showing, size, pointer, icon, title-bar theme.
#pragma once
#include <cstdint>

struct SDL_Window;
extern SDL_Window* mainWindow;  // for the other platform files; the display never touches it

// Creates the hidden, resizable window with client size width x height centred on the primary
// display. False when SDL cannot make it.
bool CreateMainWindow(const char* title, int width, int height);

// True when SDL has no video driver that shows a window to anybody: none started, or only one
// that shows nothing (offscreen, dummy) and was not asked for by SDL_VIDEODRIVER.
bool NoVisibleVideoDriver();

// Says on standard error why the window or its renderer could not be made: no display, the
// display refused, or which SDL video driver failed. Right after the failure, before anything
// else calls SDL.
void ReportWindowFailure();

// The smallest client size the user can drag the window to.
void SetMainWindowMinimumSize(int width, int height);

// Shows the window, raises it and gives it the keyboard focus.
void ShowMainWindow();

// The current client size; 0 x 0 while the window is minimised.
void GetMainWindowClientSize(int* width, int* height);

// The window's look once the renderer exists: the renderer may rebuild the window for itself,
// and a rebuilt window keeps none of it.
// argb: size x size pixels 0xAARRGGBB, rows top to bottom.
void SetMainWindowIcon(const uint32_t* argb, int size);

// Asks the window system for a dark title bar where it offers one (X11: _GTK_THEME_VARIANT).
void RequestDarkTitleBar();

// Shows or hides the pointer over the window.
void ShowPointer(bool shown);
