#pragma once

// Creates the window and the renderer, shows the window and presents a first frame.
// Fatal ("Could not setup window.") on failure.
int SetupWindow();
