// Every WM_SIZE: the new layout, SubWindow moved onto the view, the swap chain resized.
#include "display/size_handling.h"

#include "display/renderer.h"
#include "display/screen_layout.h"
#include "display/windows/win32_display.h"

void HandleSize(int clientWidth, int clientHeight) {
  const ScreenLayout& l = screenLayout;
  screenLayout.clientWidth = clientWidth;
  screenLayout.clientHeight = clientHeight;
  LayoutScreen();
  SetWindowPos(SubWindow, HWND_TOP, l.viewX, l.viewY, l.viewWidth, l.viewHeight,
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  ResizeRenderer();
}

void HandleCurrentSize() {
  RECT client;
  if (GetClientRect(MainWindow, &client)) HandleSize(client.right, client.bottom);
}
