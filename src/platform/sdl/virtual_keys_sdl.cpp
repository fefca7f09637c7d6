/*
 * Turns an SDL key into a one-byte virtual-key code with a table built at compile time and indexed
 * by scancode. Runs of neighbouring keys are filled by loops and the rest come from a list of
 * pairs. A lookup tries the key code first, for Latin letters, and falls back to the table. The
 * table is constant, so lookups share no changing state and need no set-up.
 */
#include "platform/sdl/virtual_keys_sdl.h"

#include <array>

// One table entry; several scancodes may carry the same code, as left and right Shift both give
// 16.
struct KeyCode {
  SDL_Scancode scancode;
  uint8_t virtualKey;
};

// The keys that are neither letters nor main-keyboard digits, by position.
static constexpr KeyCode NamedKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},     {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_CLEAR, 12},        {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_RETURN2, 13},      {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},        {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},         {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},        {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_SELECT, 41},       {SDL_SCANCODE_EXECUTE, 43},
    {SDL_SCANCODE_PRINTSCREEN, 44},  {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_LGUI, 91},         {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},  {SDL_SCANCODE_MENU, 93},
    {SDL_SCANCODE_SLEEP, 95},        {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},  {SDL_SCANCODE_AC_BACK, 166},
    {SDL_SCANCODE_AC_FORWARD, 167},  {SDL_SCANCODE_AC_REFRESH, 168},
    {SDL_SCANCODE_AC_STOP, 169},     {SDL_SCANCODE_AC_SEARCH, 170},
    {SDL_SCANCODE_AC_BOOKMARKS, 171}, {SDL_SCANCODE_AC_HOME, 172},
    {SDL_SCANCODE_MUTE, 173},        {SDL_SCANCODE_AUDIOMUTE, 173},
    {SDL_SCANCODE_VOLUMEDOWN, 174},  {SDL_SCANCODE_VOLUMEUP, 175},
    {SDL_SCANCODE_AUDIONEXT, 176},   {SDL_SCANCODE_AUDIOPREV, 177},
    {SDL_SCANCODE_AUDIOSTOP, 178},   {SDL_SCANCODE_AUDIOPLAY, 179},
    {SDL_SCANCODE_MAIL, 180},        {SDL_SCANCODE_MEDIASELECT, 181},
    {SDL_SCANCODE_SEMICOLON, 186},   {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},       {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},      {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},       {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},   {SDL_SCANCODE_NONUSHASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

static constexpr std::array<uint8_t, SDL_NUM_SCANCODES> MakeScancodeTable() {
  // Value-initialised to zero, so a scancode that nothing below fills reads as having no code.
  std::array<uint8_t, SDL_NUM_SCANCODES> table{};
  // The letters are needed here too: on a Cyrillic layout the key code lies outside a to z, and
  // the key at the US A position still gives 'A'.
  for (int i = 0; i < 26; i++) table[SDL_SCANCODE_A + i] = uint8_t('A' + i);
  // SDL orders the digit scancodes 1 to 9 and then 0, while the character codes start at '0', so
  // zero is set apart.
  for (int i = 0; i < 9; i++) table[SDL_SCANCODE_1 + i] = uint8_t('1' + i);
  table[SDL_SCANCODE_0] = '0';
  // Keypad 1 to 9 become 97 to 105; keypad 0 follows 9 in SDL's order, so its 96 stands in
  // NamedKeys.
  for (int i = 0; i < 9; i++) table[SDL_SCANCODE_KP_1 + i] = uint8_t(97 + i);
  for (int i = 0; i < 12; i++) table[SDL_SCANCODE_F1 + i] = uint8_t(112 + i);
  // F13 to F24 continue at 124, where F12 ended at 123, but their scancodes do not follow F12's,
  // hence a second loop.
  for (int i = 0; i < 12; i++) table[SDL_SCANCODE_F13 + i] = uint8_t(124 + i);
  for (const KeyCode& k : NamedKeys) table[k.scancode] = k.virtualKey;
  return table;
}

// Being constexpr, a scancode outside the array in NamedKeys would stop the build instead of
// writing out of bounds.
static constexpr std::array<uint8_t, SDL_NUM_SCANCODES> ScancodeTable = MakeScancodeTable();

uint8_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode) {
  // On a French layout the key at the US Q position is labelled A: its key code gives 'A' + 0 =
  // 65, where the table would say 'Q'.
  if (key >= SDLK_a && key <= SDLK_z) return uint8_t('A' + (key - SDLK_a));
  // The scancode is used as an index below, so values outside the table end here as keys without a
  // code.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return ScancodeTable[scancode];
}
