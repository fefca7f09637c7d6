// Until the Windows window and renderer exist: no window of its own, so nothing is drawn and
// no input arrives; the message-only window of the message queue carries the reload requests.
#include "display/fullscreen.h"
#include "display/mouse_input.h"
#include "display/renderer.h"
#include "display/size_handling.h"
#include "display/window.h"
#include "display/window_proc.h"
#include "platform/messages.h"

int32_t lastMouseX, lastMouseY;

int SetupWindow() {
  SetWindowProc(MainWindowProc);
  return 0;
}

void CreateRenderer() {}
int RenderFrame() { return 0; }
void ResizeRenderer() {}
int blit() { return 0; }
void ResetRenderer(bool) {}
void ConvertPicture(const uint8_t*, uint32_t*, int) {}
bool UploadPicture(const uint8_t*) { return false; }
int ToggleFullscreen() { return 0; }
void HandleSize(int, int) {}
void HandleCurrentSize() {}
void HandleMouseMove(int32_t, int32_t) {}
void HandleMouseButton(bool, int32_t) {}
void HandleMouseWheel(int32_t) {}
void HandleMouseLeave() {}
void RefreshPointerOverView() {}
