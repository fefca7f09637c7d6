// SDL's window and input events as the messages of the window procedure.
#include "platform/sdl/input_sdl.h"

#include "platform/sdl/virtual_keys_sdl.h"
#include "platform/sdl/window_sdl.h"

// Alt itself, F10 and keys that go down or up while Alt is held take the system-key path,
// the only one on which Enter toggles fullscreen.
static bool IsSystemKey(const SDL_Keysym& keysym) {
  SDL_Scancode code = keysym.scancode;
  return (keysym.mod & KMOD_ALT) || code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT ||
         code == SDL_SCANCODE_F10;
}

static bool TranslateKey(const SDL_KeyboardEvent& key, Message* message) {
  uint8_t virtualKey = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
  if (virtualKey == 0) return false;
  bool down = key.type == SDL_KEYDOWN;  // auto-repeats are key-downs too
  MessageKind kind = IsSystemKey(key.keysym) ? (down ? MsgSysKeyDown : MsgSysKeyUp)
                                             : (down ? MsgKeyDown : MsgKeyUp);
  *message = {kind, virtualKey, 0};
  return true;
}

static bool TranslateButton(const SDL_MouseButtonEvent& button, Message* message) {
  int32_t number;
  switch (button.button) {
    case SDL_BUTTON_LEFT: number = 0; break;
    case SDL_BUTTON_MIDDLE: number = 1; break;
    case SDL_BUTTON_RIGHT: number = 2; break;
    default: return false;  // the extra buttons deliver nothing
  }
  *message = {button.type == SDL_MOUSEBUTTONDOWN ? MsgMouseDown : MsgMouseUp, number, 0};
  return true;
}

static bool TranslateWheel(const SDL_MouseWheelEvent& wheel, Message* message) {
  int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (notches == 0) return false;  // horizontal only
  *message = {MsgMouseWheel, notches * 120, 0};
  return true;
}

// The size is read when the message is taken, not when SDL queued it, so a size change that
// the fullscreen toggle has already handled never brings back an older size.
static bool TranslateWindowEvent(const SDL_WindowEvent& window, Message* message) {
  switch (window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      int width, height;
      GetMainWindowClientSize(&width, &height);
      *message = {MsgSize, width, height};
      return true;
    }
    case SDL_WINDOWEVENT_EXPOSED: *message = {MsgExposed, 0, 0}; return true;
    case SDL_WINDOWEVENT_LEAVE: *message = {MsgMouseLeave, 0, 0}; return true;
    case SDL_WINDOWEVENT_CLOSE: *message = {MsgDestroy, 0, 0}; return true;
    default: return false;
  }
}

bool TranslateSdlEvent(const SDL_Event& event, Message* message) {
  switch (event.type) {
    case SDL_QUIT: *message = {MsgDestroy, 0, 0}; return true;
    case SDL_WINDOWEVENT: return TranslateWindowEvent(event.window, message);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return TranslateKey(event.key, message);
    case SDL_MOUSEMOTION: *message = {MsgMouseMove, event.motion.x, event.motion.y}; return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return TranslateButton(event.button, message);
    case SDL_MOUSEWHEEL: return TranslateWheel(event.wheel, message);
    case SDL_RENDER_TARGETS_RESET: *message = {MsgRenderReset, 0, 0}; return true;
    case SDL_RENDER_DEVICE_RESET: *message = {MsgRenderReset, 1, 0}; return true;
    default: return false;
  }
}
