#pragma once

// Every size change: store the client size, lay the screen out again, present the last picture.
void HandleSize(int clientWidth, int clientHeight);
// The same for the size the window has right now.
void HandleCurrentSize();
