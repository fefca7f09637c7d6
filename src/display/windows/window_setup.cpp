// The two windows: the framed MainWindow with its near-black margins, and the borderless
// SubWindow in it that carries the swap chain and takes the mouse.

#include <algorithm>

#include "display/dpi_scale.h"
#include "display/renderer.h"
#include "display/screen_layout.h"
#include "display/window.h"
#include "display/window_proc.h"
#include "display/windows/win32_display.h"
#include "machine/guest_map.h"
#include "platform/process.h"
#include "platform/windows/system_library_win32.h"

HWND MainWindow, SubWindow;
int32_t frameExtraWidth, frameExtraHeight;

constexpr WORD IconResource = 102;
constexpr COLORREF MarginColour = RGB(MarginLevel, MarginLevel, MarginLevel);


void FailWindowSetup() { FailFatally("Could not setup window."); }

static void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, bool main) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = name;
  if (main) {
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = CreateSolidBrush(MarginColour);
  }
  RegisterClassW(&windowClass);
}

// The client area, not the whole window, stands centred on the primary monitor at the whole
// scale nearest 640 x 360 at 100 %, that monitor's DPI considered, and inside its work area.
static RECT FirstWindowRect() {
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  windowDpi = MonitorDpi(monitor);
  MeasureFrame(windowDpi);  // before creation: it asks for the minimum size already
  RECT work = WorkArea(monitor);
  int32_t scale = ScaleForDpi(InitialScale, 96, int32_t(windowDpi), work.right - work.left,
                              work.bottom - work.top, frameExtraWidth, frameExtraHeight);
  ScreenLayout& l = screenLayout;
  l.clientWidth = screenWidth * scale;
  l.clientHeight = screenHeight * scale;
  l.scale = scale;
  RECT client;
  client.left = GetSystemMetrics(SM_CXSCREEN) / 2 - l.clientWidth / 2;
  client.top = GetSystemMetrics(SM_CYSCREEN) / 2 - l.clientHeight / 2;
  client.right = client.left + l.clientWidth;
  client.bottom = client.top + l.clientHeight;
  RECT rect = FramedRect(client, windowDpi);
  LONG dx = std::max(work.left - rect.left, std::min(LONG(0), work.right - rect.right));
  LONG dy = std::max(work.top - rect.top, std::min(LONG(0), work.bottom - rect.bottom));
  OffsetRect(&rect, dx, dy);
  return rect;
}

static void CreateMainWindow(HINSTANCE instance) {
  RECT rect = FirstWindowRect();
  MainWindow = CreateWindowExW(0, L"ZUNO Window Class", L"ZUNO", FramedStyle | WS_CLIPCHILDREN, rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                               nullptr, instance, nullptr);
  if (!MainWindow) FailWindowSetup();
  // dwmapi.dll from the system folder only (platform/windows/system_library_win32.h).
  using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  static auto setAttribute = SystemFunction<SetWindowAttribute>(L"dwmapi.dll", "DwmSetWindowAttribute");
  BOOL dark = TRUE;
  if (setAttribute) setAttribute(MainWindow, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof dark);
}

static void CreateSubWindow(HINSTANCE instance) {
  const ScreenLayout& l = screenLayout;
  SubWindow = CreateWindowExW(0, L"ZUNO SubWindow Class", L"", WS_CHILD | WS_VISIBLE, l.viewX, l.viewY,
                              l.viewWidth, l.viewHeight, MainWindow, nullptr, instance, nullptr);
  if (!SubWindow) FailWindowSetup();
}

int SetupWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(instance, L"ZUNO Window Class", MainWindowWin32Proc, true);
  CreateMainWindow(instance);
  RegisterWindowClass(instance, L"ZUNO SubWindow Class", SubWindowWin32Proc, false);
  LayoutScreen();
  CreateSubWindow(instance);
  CreateRenderer();
  SetWindowProc(MainWindowProc);  // reload requests from now on
  // Hidden until now: the first WM_SIZE comes here, with the real client size, and needs both
  // windows and the renderer. The show command is the one the process was started with.
  ShowWindow(MainWindow, SW_SHOWDEFAULT);
  SetForegroundWindow(MainWindow);
  SetFocus(MainWindow);
  RenderFrame();
  return 0;
}
