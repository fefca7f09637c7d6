// SDL input events as window messages: the system-key path, repeats, buttons and the wheel.
#include <gtest/gtest.h>

#include "platform/sdl/input_sdl.h"

// Hand-built SDL events go through TranslateSdlEvent, and the tests check the message that comes
// out. The helpers start from a zeroed event and set just the fields that matter for one kind of
// input. The function returns true when it has filled the message, and false when the event
// delivers nothing. The meaning of the message's field a depends on the kind: a virtual key code,
// a button index, a wheel distance or the sort of renderer reset.
static SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod,
                          Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  // Derived from the type, so that a press or release never carries the opposite state.
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}

// One row of the key table: what labels a failure, and virtualKey is the code expected in the
// message's field a.
struct KeyMessageCase {
  const char* what;
  SDL_Event event;
  MessageKind kind;
  int32_t virtualKey;
};

TEST(TranslateSdlEvent, KeysTakeTheSystemPathWithAlt) {
  // The rows for Alt up, right Alt and F10 carry KMOD_NONE, so there the key itself must select
  // the system path. For Enter, F4 and Space the Alt modifier selects it. Repeats give the same
  // message as a first press, and both Alt keys give 18.
  const KeyMessageCase cases[] = {
      {"A", KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE), MsgKeyDown, 65},
      {"A up", KeyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE), MsgKeyUp, 65},
      {"Shift+A", KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), MsgKeyDown, 65},
      {"A repeat", KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 1), MsgKeyDown, 65},
      {"Enter", KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE), MsgKeyDown, 13},
      {"Alt+Enter", KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
       MsgSysKeyDown, 13},
      {"Alt+Enter repeat", KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, 1),
       MsgSysKeyDown, 13},
      {"AltGr+Enter", KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT),
       MsgSysKeyDown, 13},
      {"Alt+Enter up", KeyEvent(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
       MsgSysKeyUp, 13},
      {"Alt", KeyEvent(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), MsgSysKeyDown, 18},
      {"Alt up", KeyEvent(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE), MsgSysKeyUp, 18},
      {"right Alt", KeyEvent(SDL_KEYDOWN, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_NONE), MsgSysKeyDown,
       18},
      {"F10", KeyEvent(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE), MsgSysKeyDown, 121},
      {"F10 up", KeyEvent(SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE), MsgSysKeyUp, 121},
      {"Alt+F4", KeyEvent(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT), MsgSysKeyDown, 115},
      {"Alt+Space", KeyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LALT),
       MsgSysKeyDown, 32},
      {"F9", KeyEvent(SDL_KEYDOWN, SDLK_F9, SDL_SCANCODE_F9, KMOD_NONE), MsgKeyDown, 120},
      {"Ctrl", KeyEvent(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), MsgKeyDown, 17},
  };
  for (const KeyMessageCase& c : cases) {
    // Starts from values that no row expects, so a field left unwritten fails the comparison.
    Message message{MsgNone, -1, -1};
    ASSERT_TRUE(TranslateSdlEvent(c.event, &message)) << c.what;
    EXPECT_EQ(message.kind, c.kind) << c.what;
    EXPECT_EQ(message.a, c.virtualKey) << c.what;
  }
}

// A key with no virtual key code must be refused, not sent on with a made-up code.
TEST(TranslateSdlEvent, KeyWithoutVirtualKeyDeliversNothing) {
  Message message{};
  EXPECT_FALSE(TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_UNKNOWN, SDL_SCANCODE_LANG1, 0),
                                 &message));
}

static SDL_Event ButtonEvent(Uint32 type, Uint8 button) {
  SDL_Event event{};
  event.type = type;
  event.button.type = type;
  event.button.button = button;
  return event;
}

// SDL numbers left, middle and right 1, 2 and 3, while the messages carry 0, 1 and 2. The extra
// buttons X1 and X2 are refused on press and on release.
TEST(TranslateSdlEvent, ButtonsLeftMiddleRightOnly) {
  Message message{};
  ASSERT_TRUE(TranslateSdlEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), &message));
  EXPECT_EQ(message.kind, MsgMouseDown);
  EXPECT_EQ(message.a, 0);
  ASSERT_TRUE(TranslateSdlEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE), &message));
  EXPECT_EQ(message.kind, MsgMouseUp);
  EXPECT_EQ(message.a, 1);
  ASSERT_TRUE(TranslateSdlEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), &message));
  EXPECT_EQ(message.a, 2);
  EXPECT_FALSE(TranslateSdlEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), &message));
  EXPECT_FALSE(TranslateSdlEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2), &message));
}

static SDL_Event WheelEvent(Sint32 x, Sint32 y, Uint32 direction) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.x = x;
  event.wheel.y = y;
  event.wheel.direction = direction;
  return event;
}

// The distance is the notch count times 120, so 3 notches give 360. SDL negates y when the
// direction is flipped, so a flipped -1 is one notch away from the user and gives 120.
TEST(TranslateSdlEvent, WheelIs120PerNotchAwayFromTheUser) {
  Message message{};
  ASSERT_TRUE(TranslateSdlEvent(WheelEvent(0, 1, SDL_MOUSEWHEEL_NORMAL), &message));
  EXPECT_EQ(message.kind, MsgMouseWheel);
  EXPECT_EQ(message.a, 120);
  ASSERT_TRUE(TranslateSdlEvent(WheelEvent(0, -1, SDL_MOUSEWHEEL_NORMAL), &message));
  EXPECT_EQ(message.a, -120);
  ASSERT_TRUE(TranslateSdlEvent(WheelEvent(0, -1, SDL_MOUSEWHEEL_FLIPPED), &message));
  EXPECT_EQ(message.a, 120) << "a flipped report still means away from the user";
  ASSERT_TRUE(TranslateSdlEvent(WheelEvent(0, 3, SDL_MOUSEWHEEL_NORMAL), &message));
  EXPECT_EQ(message.a, 360);
  EXPECT_FALSE(TranslateSdlEvent(WheelEvent(2, 0, SDL_MOUSEWHEEL_NORMAL), &message))
      << "the horizontal wheel delivers nothing";
}

// Quitting and closing the window both end in MsgDestroy. One event is reused throughout, with its
// type rewritten before each call.
TEST(TranslateSdlEvent, CloseAndRendererLoss) {
  Message message{};
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_TRUE(TranslateSdlEvent(event, &message));
  EXPECT_EQ(message.kind, MsgDestroy);
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_TRUE(TranslateSdlEvent(event, &message));
  EXPECT_EQ(message.kind, MsgDestroy);
  event.type = SDL_RENDER_DEVICE_RESET;
  ASSERT_TRUE(TranslateSdlEvent(event, &message));
  EXPECT_EQ(message.kind, MsgRenderReset);
  // 1 marks a device reset, after which SDL textures have to be created again.
  EXPECT_EQ(message.a, 1);
  event.type = SDL_RENDER_TARGETS_RESET;
  ASSERT_TRUE(TranslateSdlEvent(event, &message));
  // 0 marks a targets reset, which loses just the contents of render targets. The message still
  // holds 1 from the call before, so this call must write the 0 itself.
  EXPECT_EQ(message.a, 0);
  event.type = SDL_TEXTINPUT;
  EXPECT_FALSE(TranslateSdlEvent(event, &message)) << "characters never reach the guest";
}
