#include "display/fullscreen.h"

#include "display/size_handling.h"
#include "platform/sdl/fullscreen_sdl.h"

// Where the framed window stood before the last switch to fullscreen.
static WindowPlacement savedPlacement;

int ToggleFullscreen() {
  bool switched;
  if (!IsMainWindowFullscreen()) {
    if (!GetMainWindowPlacement(&savedPlacement)) return 0;
    switched = EnterDesktopFullscreen();
  } else {
    switched = LeaveDesktopFullscreen(savedPlacement);
  }
  HandleCurrentSize();  // the caller (Alt+Enter, guest code) sees the new layout at once
  return switched ? 1 : 0;
}
