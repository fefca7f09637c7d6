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
  // No copy of the old picture's bits: the renderer presents the new frame right after, and
  // under Wine copying the bits of a window that carries a swap chain waits forever.
  SetWindowPos(SubWindow, HWND_TOP, l.viewX, l.viewY, l.viewWidth, l.viewHeight,
               SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOCOPYBITS);
  ResizeRenderer();
}

void HandleCurrentSize() {
  RECT client;
  if (GetClientRect(MainWindow, &client)) HandleSize(client.right, client.bottom);
}
