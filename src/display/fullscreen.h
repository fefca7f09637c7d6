#pragma once

// Switches between the framed window and borderless fullscreen on the display that holds most of
// the window; returns with the new layout in place. Nonzero on success. Guest-callable through
// the toggleFullscreen hook.
int ToggleFullscreen();
