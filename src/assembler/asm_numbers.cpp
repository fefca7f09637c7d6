// Integer literals: decimal, leading-zero octal, 0x/0b prefixes, h/b/o/q suffixes, $hex.
#include <array>
#include <cstdint>

#include "assembler/asm_tokens.h"

namespace {

constexpr uint8_t kNotWordByte = 0xFF;
constexpr uint8_t kLetterNotDigit = 16;  // a word byte that is a digit in no base

// Per byte: its digit value (0..15), kLetterNotDigit for other letters and `_`, or kNotWordByte.
constexpr std::array<uint8_t, 256> MakeDigitValues() {
  std::array<uint8_t, 256> values{};
  for (auto& value : values) value = kNotWordByte;
  for (int c = 'a'; c <= 'z'; c++) values[c] = values[c - 'a' + 'A'] = kLetterNotDigit;
  values['_'] = kLetterNotDigit;
  for (int c = '0'; c <= '9'; c++) values[c] = uint8_t(c - '0');
  for (int c = 'a'; c <= 'f'; c++) values[c] = values[c - 'a' + 'A'] = uint8_t(c - 'a' + 10);
  return values;
}

constexpr std::array<uint8_t, 256> digitValues = MakeDigitValues();

bool IsWordByte(char c) { return digitValues[uint8_t(c)] != kNotWordByte; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The most digits of `base` that cannot exceed 64 bits, so that they need no overflow checks.
size_t SafeDigits(unsigned base) {
  switch (base) {
    case 2: return 64;
    case 8: return 21;
    case 10: return 19;
    default: return 16;
  }
}

// Converts digits [begin, end) in `base`; false if empty or a digit is out of range.
bool Convert(const char* begin, const char* end, unsigned base, uint64_t& result, bool& overflowed) {
  if (begin == end) return false;
  uint64_t value = 0;
  bool overflow = false;
  if (size_t(end - begin) <= SafeDigits(base)) {
    for (const char* p = begin; p < end; p++) {
      unsigned digit = digitValues[uint8_t(*p)];
      if (digit >= base) return false;
      value = value * base + digit;
    }
  } else {
    for (const char* p = begin; p < end; p++) {
      unsigned digit = digitValues[uint8_t(*p)];
      if (digit >= base) return false;
      overflow |= __builtin_mul_overflow(value, uint64_t(base), &value);
      overflow |= __builtin_add_overflow(value, uint64_t(digit), &value);
    }
  }
  result = value;
  overflowed = overflow;
  return true;
}

bool ConvertWord(const char* begin, const char* end, uint64_t& value, bool& overflow) {
  size_t size = size_t(end - begin);
  char last = Lower(end[-1]);
  // A 0b prefix is binary whatever follows (0bh is malformed); after it a trailing h wins over
  // everything, so 101bh is hex.
  if (size >= 2 && begin[0] == '0' && Lower(begin[1]) == 'b') return Convert(begin + 2, end, 2, value, overflow);
  if (size >= 2 && last == 'h') return Convert(begin, end - 1, 16, value, overflow);
  if (size >= 2 && begin[0] == '0' && Lower(begin[1]) == 'x') return Convert(begin + 2, end, 16, value, overflow);
  if (size >= 2 && last == 'b') return Convert(begin, end - 1, 2, value, overflow);
  if (size >= 2 && (last == 'o' || last == 'q')) return Convert(begin, end - 1, 8, value, overflow);
  if (size >= 2 && begin[0] == '0') return Convert(begin + 1, end, 8, value, overflow);
  return Convert(begin, end, 10, value, overflow);
}

// The two common forms in one pass, while their digits cannot overflow: decimal without a
// leading zero, and 0x hex. Returns where the number ends, or nullptr for any other form.
const char* ReadCommonNumber(const char* begin, const char* end, uint64_t& value) {
  const char* p = begin;
  unsigned base = 10;
  size_t maxDigits = 19;
  if (begin[0] == '0' && begin + 1 < end) {
    if ((begin[1] | 0x20) != 'x') {
      if (IsWordByte(begin[1])) return nullptr;
      value = 0;
      return begin + 1;
    }
    p = begin + 2;
    base = 16;
    maxDigits = 16;
  }
  const char* digits = p;
  uint64_t result = 0;
  while (p < end && digitValues[uint8_t(*p)] < base) result = result * base + digitValues[uint8_t(*p++)];
  if (p == digits || size_t(p - digits) > maxDigits || (p < end && IsWordByte(*p))) return nullptr;
  value = result;
  return p;
}

}  // namespace

const char* ReadNumber(const char* begin, const char* end, bool hexOnly, bool& valid, uint64_t& value,
                       bool& overflow) {
  if (!hexOnly) {
    if (const char* after = ReadCommonNumber(begin, end, value)) {
      valid = true;
      overflow = false;
      return after;
    }
  }
  const char* after = begin;
  while (after < end && IsWordByte(*after)) after++;
  valid = hexOnly ? Convert(begin, after, 16, value, overflow) : ConvertWord(begin, after, value, overflow);
  return after;
}

uint64_t NumberValue(const Lexer& lexer, const Token& number) {
  if (number.text == lexer.numberText) return lexer.numberValue;
  bool hexOnly = number.text[0] == '$';
  bool valid = false, overflow = false;
  uint64_t value = 0;
  ReadNumber(number.text + (hexOnly ? 1 : 0), number.text + number.size, hexOnly, valid, value, overflow);
  return value;
}
