#include "display/icon_pixels.h"
#include "display/renderer.h"
#include "display/screen_layout.h"
#include "display/size_handling.h"
#include "display/window.h"
#include "display/window_proc.h"
#include "machine/guest_map.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/sdl/window_manager_sdl.h"
#include "platform/sdl/window_sdl.h"

int SetupWindow() {
  screenLayout.clientWidth = screenWidth * InitialScale;
  screenLayout.clientHeight = screenHeight * InitialScale;
  screenLayout.scale = InitialScale;
  BeginWindowSetup();
  if (!CreateMainWindow("ZUNO", screenLayout.clientWidth, screenLayout.clientHeight)) {
    ReportWindowFailure();
    FailFatally("Could not setup window.");
  }
  LayoutScreen();
  CreateRenderer();
  // After the renderer: SDL may have rebuilt the window to suit it, and kept none of these.
  SetMainWindowMinimumSize(screenWidth, screenHeight);
  const IconImage& icon = IconImageOfSize(48);
  SetMainWindowIcon(icon.argb, icon.size);
  RequestDarkTitleBar();
  SetWindowProc(MainWindowProc);
  ShowMainWindow();
  HandleCurrentSize();  // the shown window's real size, as a first size message would bring it
  RenderFrame();
  FinishWindowSetup();
  return 0;
}
