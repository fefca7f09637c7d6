// Integer literals: decimal, leading-zero octal, 0x/0b prefixes, h/b/o/q suffixes, $hex.
#include <cstdint>

#include "loader/asm_tokens.h"

namespace {

// 99 lies above every base used here, so Convert rejects such a character with the same test that
// rejects an 8 in octal.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Wider than the digits on purpose: 12xyz is taken as one bad number, not as 12 followed by a
// name.
bool IsWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Converts digits [begin, end) in `base`; false if empty or a digit is out of range.
bool Convert(const char* begin, const char* end, unsigned base, uint64_t& result, bool& overflowed) {
  // Catches a prefix with nothing after it, such as 0x.
  if (begin == end) return false;
  uint64_t value = 0;
  bool overflow = false;
  for (const char* p = begin; p < end; p++) {
    unsigned digit = unsigned(DigitValue(*p));
    if (digit >= base) return false;
    // Overflow doesn't stop the loop: the value wraps modulo 2^64, the flag stays set and the
    // result still counts as converted, so the caller decides.
    overflow |= __builtin_mul_overflow(value, uint64_t(base), &value);
    overflow |= __builtin_add_overflow(value, uint64_t(digit), &value);
  }
  result = value;
  overflowed = overflow;
  return true;
}

// Needs at least one character, since the last one is read at once. The order of the tests settles
// ambiguous spellings.
bool ConvertWord(const char* begin, const char* end, uint64_t& value, bool& overflow) {
  size_t size = size_t(end - begin);
  char last = Lower(end[-1]);
  // A trailing h wins over everything, so 101bh is hex.
  if (size >= 2 && last == 'h') return Convert(begin, end - 1, 16, value, overflow);
  // Before the b suffix, so 0x1b is 27 and not a binary number.
  if (size >= 2 && begin[0] == '0' && Lower(begin[1]) == 'x') return Convert(begin + 2, end, 16, value, overflow);
  if (size >= 2 && begin[0] == '0' && Lower(begin[1]) == 'b') return Convert(begin + 2, end, 2, value, overflow);
  if (size >= 2 && last == 'b') return Convert(begin, end - 1, 2, value, overflow);
  if (size >= 2 && (last == 'o' || last == 'q')) return Convert(begin, end - 1, 8, value, overflow);
  // A lone 0 is too short for this and goes on to decimal; 017 gives 15 and 08 is invalid.
  if (size >= 2 && begin[0] == '0') return Convert(begin + 1, end, 8, value, overflow);
  return Convert(begin, end, 10, value, overflow);
}

}  // namespace

// Returns the end of the whole word even when it is invalid, so reading can go on behind it.
// `value` and `overflow` are written only when `valid` comes back true. With hexOnly, suffixes are
// plain digits: 1b is 27.
const char* ReadNumber(const char* begin, const char* end, bool hexOnly, bool& valid, uint64_t& value,
                       bool& overflow) {
  const char* after = begin;
  while (after < end && IsWordByte(*after)) after++;
  valid = hexOnly ? Convert(begin, after, 16, value, overflow) : ConvertWord(begin, after, value, overflow);
  return after;
}

uint64_t NumberValue(const Lexer& lexer, const Token& number) {
  // The lexer keeps the value of one number, recognised by its text pointer; any other token is
  // converted again from its text.
  if (number.text == lexer.numberText) return lexer.numberValue;
  bool hexOnly = number.text[0] == '$';
  bool valid = false, overflow = false;
  uint64_t value = 0;
  // The $ is skipped, as ReadNumber expects digits. Overflow is dropped here, and an invalid
  // number yields 0.
  ReadNumber(number.text + (hexOnly ? 1 : 0), number.text + number.size, hexOnly, valid, value, overflow);
  return value;
}
