// Per-monitor DPI: the scale of a monitor, the frame at a DPI, and a move to a monitor of another
// scale (WM_DPICHANGED). The calls that know DPI are looked up at run time: GetDpiForMonitor came
// with Windows 8.1 (in shcore.dll) and AdjustWindowRectExForDpi with Windows 10 1607; without them
// the system's DPI and the frame at that DPI serve.
#include "display/dpi_scale.h"
#include "display/screen_layout.h"
#include "display/windows/win32_display.h"
#include "machine/guest_map.h"
#include "platform/windows/system_library_win32.h"

uint32_t windowDpi = 96;

using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
constexpr int EffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: what the user's scale setting asks for


uint32_t MonitorDpi(HMONITOR monitor) {
  static GetDpiForMonitorCall getDpiForMonitor = SystemFunction<GetDpiForMonitorCall>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (getDpiForMonitor && getDpiForMonitor(monitor, EffectiveDpi, &x, &y) == S_OK && x > 0) return x;
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? uint32_t(dpi) : 96;
}

RECT FramedRect(RECT client, uint32_t dpi) {
  static AdjustWindowRectExForDpiCall adjustForDpi =
      SystemFunction<AdjustWindowRectExForDpiCall>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect = client;
  if (!adjustForDpi || !adjustForDpi(&rect, FramedStyle, FALSE, 0, dpi)) {
    rect = client;
    AdjustWindowRectEx(&rect, FramedStyle, FALSE, 0);
  }
  return rect;
}

void MeasureFrame(uint32_t dpi) {
  RECT frame = FramedRect(RECT{0, 0, 0, 0}, dpi);
  frameExtraWidth = frame.right - frame.left;
  frameExtraHeight = frame.bottom - frame.top;
}

RECT WorkArea(HMONITOR monitor) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) return info.rcWork;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Centred where the suggestion is, a client area of the whole scale nearest the old one times
// the change of DPI, inside the work area of the monitor the suggestion lies on.
static RECT WholeScaleRect(const RECT& suggested, uint32_t oldDpi, uint32_t dpi) {
  RECT work = WorkArea(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
  int32_t scale = ScaleForDpi(screenLayout.scale, int32_t(oldDpi), int32_t(dpi), work.right - work.left,
                              work.bottom - work.top, frameExtraWidth, frameExtraHeight);
  RECT outer = FramedRect(RECT{0, 0, screenWidth * scale, screenHeight * scale}, dpi);
  LONG width = outer.right - outer.left, height = outer.bottom - outer.top;
  LONG left = (suggested.left + suggested.right) / 2 - width / 2;
  LONG top = (suggested.top + suggested.bottom) / 2 - height / 2;
  return RECT{left, top, left + width, top + height};
}

// The window takes the system's suggestion, which keeps its size in the user's terms; a picture
// without margins keeps having none, at the nearest whole scale. Fullscreen keeps covering its
// monitor, and a minimised window keeps its place.
void HandleDpiChanged(uint32_t dpi, const RECT& suggested) {
  uint32_t oldDpi = windowDpi;
  windowDpi = dpi;
  MeasureFrame(dpi);  // the minimum size asked during the move below is at the new DPI
  bool framed = GetWindowLongW(MainWindow, GWL_STYLE) & FramedStyle;
  if (!framed || IsIconic(MainWindow)) return;
  const ScreenLayout& l = screenLayout;
  bool noMargins = l.viewWidth == l.clientWidth && l.viewHeight == l.clientHeight;
  RECT target = noMargins && !IsZoomed(MainWindow) ? WholeScaleRect(suggested, oldDpi, dpi) : suggested;
  SetWindowPos(MainWindow, nullptr, target.left, target.top, target.right - target.left,
               target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
