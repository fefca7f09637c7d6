// SDL keys to the virtual-key codes guest programs see.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "file_text.h"
#include "platform/sdl/virtual_keys_sdl.h"

// One expected translation: the keycode and scancode that go in together, and the name of the code
// that must come out. A name of one character stands for its own ASCII code; a longer one is
// looked up in the map that WindowsVirtualKeys builds.
struct KeyCase {
  SDL_Keycode key;
  SDL_Scancode scancode;
  const char* virtualKey;  // its name in Windows' winuser.h, or the letter or digit it is
};

// The virtual-key codes as Windows' own header defines them (VK_RETURN 0x0D, ...).
std::map<std::string, int> WindowsVirtualKeys() {
  std::map<std::string, int> codes;
  std::istringstream header(ReadFile(WINUSER_HEADER));
  for (std::string line; std::getline(header, line);) {
    // The 63 in the scan format below leaves one byte of this buffer for the terminating null, so
    // the two sizes must change together.
    char name[64];
    unsigned value;
    // Both conversions must succeed, so a define with no value, or with one not written as 0x and
    // hex digits, is skipped. "#define VK_RETURN 0x0D" gives name VK_RETURN and value 13. The
    // prefix test keeps the header's other hex constants out of the map.
    if (std::sscanf(line.c_str(), "#define %63s 0x%x", name, &value) == 2 && std::strncmp(name, "VK_", 3) == 0)
      codes[name] = int(value);
  }
  return codes;
}

TEST(VirtualKeyFromSdl, StandardTable) {
  // Keys that Windows gives one code appear once for each physical key: left and right Shift both
  // expect VK_SHIFT, and Return and keypad Enter both expect VK_RETURN.
  const KeyCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, "A"},          {SDLK_z, SDL_SCANCODE_Z, "Z"},
      {SDLK_0, SDL_SCANCODE_0, "0"},          {SDLK_9, SDL_SCANCODE_9, "9"},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, "VK_RETURN"}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, "VK_RETURN"},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, "VK_ESCAPE"}, {SDLK_SPACE, SDL_SCANCODE_SPACE, "VK_SPACE"},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, "VK_BACK"}, {SDLK_TAB, SDL_SCANCODE_TAB, "VK_TAB"},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, "VK_PAUSE"},   {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, "VK_CAPITAL"},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, "VK_SHIFT"}, {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, "VK_SHIFT"},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, "VK_CONTROL"}, {SDLK_RCTRL, SDL_SCANCODE_RCTRL, "VK_CONTROL"},
      {SDLK_LALT, SDL_SCANCODE_LALT, "VK_MENU"},      {SDLK_RALT, SDL_SCANCODE_RALT, "VK_MENU"},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, "VK_PRIOR"}, {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, "VK_NEXT"},
      {SDLK_END, SDL_SCANCODE_END, "VK_END"},         {SDLK_HOME, SDL_SCANCODE_HOME, "VK_HOME"},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, "VK_LEFT"},      {SDLK_UP, SDL_SCANCODE_UP, "VK_UP"},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, "VK_RIGHT"},   {SDLK_DOWN, SDL_SCANCODE_DOWN, "VK_DOWN"},
      {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, "VK_SNAPSHOT"}, {SDLK_INSERT, SDL_SCANCODE_INSERT, "VK_INSERT"},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, "VK_DELETE"}, {SDLK_LGUI, SDL_SCANCODE_LGUI, "VK_LWIN"},
      {SDLK_RGUI, SDL_SCANCODE_RGUI, "VK_RWIN"},      {SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, "VK_APPS"},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, "VK_NUMPAD0"},   {SDLK_KP_9, SDL_SCANCODE_KP_9, "VK_NUMPAD9"},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, "VK_MULTIPLY"}, {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, "VK_ADD"},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, "VK_SUBTRACT"}, {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, "VK_DECIMAL"},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, "VK_DIVIDE"}, {SDLK_F1, SDL_SCANCODE_F1, "VK_F1"},
      {SDLK_F10, SDL_SCANCODE_F10, "VK_F10"},         {SDLK_F12, SDL_SCANCODE_F12, "VK_F12"},
      {SDLK_F13, SDL_SCANCODE_F13, "VK_F13"},         {SDLK_F24, SDL_SCANCODE_F24, "VK_F24"},
      {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, "VK_NUMLOCK"}, {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, "VK_SCROLL"},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, "VK_OEM_1"}, {SDLK_EQUALS, SDL_SCANCODE_EQUALS, "VK_OEM_PLUS"},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, "VK_OEM_COMMA"},  {SDLK_MINUS, SDL_SCANCODE_MINUS, "VK_OEM_MINUS"},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, "VK_OEM_PERIOD"}, {SDLK_SLASH, SDL_SCANCODE_SLASH, "VK_OEM_2"},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, "VK_OEM_3"}, {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, "VK_OEM_4"},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, "VK_OEM_5"}, {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, "VK_OEM_6"},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, "VK_OEM_7"}, {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, "VK_OEM_102"},
  };
  std::map<std::string, int> windows = WindowsVirtualKeys();
  // Stops the test with the header's path when little or nothing was parsed from it, instead of
  // blaming the first named key in the table.
  ASSERT_GT(windows.size(), 100u) << "no virtual-key codes in " << WINUSER_HEADER;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.virtualKey);
    // Letters and digits are their own upper-case ASCII codes; winuser.h names none of them.
    bool named = std::strlen(c.virtualKey) > 1;
    // This must come before the lookup below: operator[] on a missing name would insert 0, and 0
    // is also the answer for a key without a code, so an unmapped key would pass. The assertion
    // ends the whole test, not just this row.
    ASSERT_TRUE(!named || windows.count(c.virtualKey)) << "not in winuser.h";
    // "VK_RETURN" gives 13 from the header, "A" gives 65 from its character.
    int expected = named ? windows[c.virtualKey] : c.virtualKey[0];
    EXPECT_EQ(VirtualKeyFromSdl(c.key, c.scancode), expected) << SDL_GetScancodeName(c.scancode);
  }
}

// Letters follow the layout's labels, punctuation and digits their US positions.
TEST(VirtualKeyFromSdl, LayoutsOtherThanUs) {
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_a, SDL_SCANCODE_Q), 65) << "AZERTY A";
  // The letter wins even where the US position holds punctuation: 77 is 'M', not the VK_OEM_1 that
  // the table expects for the semicolon key.
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_m, SDL_SCANCODE_SEMICOLON), 77) << "AZERTY M";
  // The keycode here is neither a letter nor a digit, so the position decides: 49 is '1'.
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_AMPERSAND, SDL_SCANCODE_1), 49) << "AZERTY 1";
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_z, SDL_SCANCODE_Y), 90) << "QWERTZ Z";
  EXPECT_EQ(VirtualKeyFromSdl(0x0444, SDL_SCANCODE_A), 65) << "a non-Latin letter keeps its position";
}

// Zero means that there is no virtual key, both for a valid scancode without a counterpart and for
// a number outside SDL's range.
TEST(VirtualKeyFromSdl, KeysWithoutCodeGiveZero) {
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_UNKNOWN, SDL_SCANCODE_LANG1), 0);
  // SDL_NUM_SCANCODES is the size of SDL's scancode range, so this value lies past its end and
  // must give 0 rather than index a table.
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_UNKNOWN, SDL_Scancode(SDL_NUM_SCANCODES + 5)), 0);
}
