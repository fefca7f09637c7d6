// The Windows display's own state: the two windows, the frame size, and what the renderer adds
// to the shared renderer.h on this host.
#pragma once
#include <windows.h>

#include <cstdint>

extern HWND MainWindow;  // framed or borderless fullscreen; holds the keyboard focus
extern HWND SubWindow;   // the borderless child under the picture; takes the mouse

// MainWindow's style while framed.
constexpr DWORD FramedStyle = WS_OVERLAPPEDWINDOW;

// Outer size minus client size of a window with MainWindow's framed style at windowDpi.
extern int32_t frameExtraWidth, frameExtraHeight;

// The DPI MainWindow is shown at, 96 at 100 % scaling. The process is per-monitor DPI aware
// (the manifest): every size is in real pixels.
extern uint32_t windowDpi;

// The monitor's DPI; the system's where the system cannot tell a monitor's, 96 where neither.
uint32_t MonitorDpi(HMONITOR monitor);
// The framed window's outer rectangle around the client rectangle `client` at `dpi`.
RECT FramedRect(RECT client, uint32_t dpi);
// Sets frameExtraWidth and frameExtraHeight for `dpi`.
void MeasureFrame(uint32_t dpi);
RECT WorkArea(HMONITOR monitor);
// WM_DPICHANGED: the new DPI and the rectangle the system suggests for the window.
void HandleDpiChanged(uint32_t dpi, const RECT& suggested);

// The Win32 window procedures of MainWindow and SubWindow: what they receive goes on as the
// display's messages, to the portable MainWindowProc.
LRESULT CALLBACK MainWindowWin32Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubWindowWin32Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Posted to MainWindow when a present or a resize finds the device lost; wParam 1.
constexpr UINT MsgRendererLost = WM_APP + 2;
// MainWindow's timer that tries again to build a renderer whose device was lost.
constexpr UINT_PTR RebuildRendererTimer = 2;

// "Could not setup window." in a message box captioned "Fatal error", then exit code 1.
[[noreturn]] void FailWindowSetup();

// Releases every Direct3D object in order while the windows still exist; later frames do nothing.
void TearDownRenderer();
