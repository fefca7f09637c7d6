// Borderless fullscreen of the main window (SDL's fullscreen-desktop) and its way back.
#pragma once

// Where the framed window stood: client position and size, and whether it was maximised.
struct WindowPlacement {
  int x, y, width, height;
  bool maximised;
};

bool IsMainWindowFullscreen();
bool GetMainWindowPlacement(WindowPlacement* placement);

// Covers the whole display that holds most of the window. False when SDL refuses.
bool EnterDesktopFullscreen();
// Leaves fullscreen and puts the window back as `placement` says. False when SDL refuses.
bool LeaveDesktopFullscreen(const WindowPlacement& placement);
