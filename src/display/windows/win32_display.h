// The Windows display's own state: the two windows, the frame size, and what the renderer adds
// to the shared renderer.h on this host.
#pragma once
#include <windows.h>

#include <cstdint>

extern HWND MainWindow;  // framed or borderless fullscreen; holds the keyboard focus
extern HWND SubWindow;   // the borderless child under the picture; takes the mouse

// Outer size minus client size of a window with MainWindow's framed style.
extern int32_t frameExtraWidth, frameExtraHeight;

// Posted to MainWindow when a present or a resize finds the device lost; wParam 1.
constexpr UINT MsgRendererLost = WM_APP + 2;

// "Could not setup window." in a message box captioned "Fatal error", then exit code 1.
[[noreturn]] void FailWindowSetup();

// Releases every Direct3D object in order while the windows still exist; later frames do nothing.
void TearDownRenderer();
