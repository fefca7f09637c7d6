// Borderless fullscreen: MainWindow without its frame over the whole monitor, and back to the
// exact placement it had. The WM_SIZE that follows lays the screen out anew.
#include "display/fullscreen.h"

#include "display/windows/win32_display.h"

constexpr LONG FrameBits = WS_OVERLAPPEDWINDOW;  // caption, system menu, sizing frame, boxes

// Its length is set from the start; everything else stays zero until the first switch.
static WINDOWPLACEMENT SavedPlacement = [] {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  return placement;
}();

static int EnterFullscreen(LONG style) {
  if (!GetWindowPlacement(MainWindow, &SavedPlacement)) return 0;
  HMONITOR monitor = MonitorFromWindow(MainWindow, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return 0;
  SetWindowLongW(MainWindow, GWL_STYLE, style & ~FrameBits);
  const RECT& r = info.rcMonitor;
  return SetWindowPos(MainWindow, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

static int LeaveFullscreen(LONG style) {
  SetWindowLongW(MainWindow, GWL_STYLE, style | FrameBits);
  SetWindowPlacement(MainWindow, &SavedPlacement);
  return SetWindowPos(MainWindow, nullptr, 0, 0, 0, 0,
                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

int ToggleFullscreen() {
  LONG style = GetWindowLongW(MainWindow, GWL_STYLE);
  return (style & FrameBits) ? EnterFullscreen(style) : LeaveFullscreen(style);
}
