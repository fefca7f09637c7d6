// Splitting guest source text into tokens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

enum class TokenKind : uint8_t {
  End,       // end of the text
  LineEnd,   // a line feed (comments end here too)
  Name,      // label, mnemonic, register, keyword
  Number,    // integer literal; `value` holds it
  LBracket,
  RBracket,
  LBrace,
  RBrace,
  Plus,
  Minus,
  Star,
  Comma,
  Colon,
  Other,     // printable punctuation that no rule accepts
  Invalid,   // malformed number, control byte, byte >= 0x80, lone `.`
};

// 16 bytes, so that it travels in two registers: a Number's value is read from its text when the
// parser takes it (NumberValue), not carried along.
struct Token {
  const char* text;  // where the token starts in the source
  uint32_t size;     // bytes of source text
  TokenKind kind;
  bool overflow;     // a Number wider than 64 bits
};

// The tokenizer's position in one text, with one token of lookahead.
struct Lexer {
  const char* cur;
  const char* end;
  int line;       // of the next byte to read, 1-based
  int tokenLine;  // of the token NextToken returned last
  int peekedLine;
  bool hasPeeked;
  Token peeked;
  const char* numberText;  // the last number read, so that its value need not be read again
  uint64_t numberValue;
};

// The text must be followed by at least kTextPadding zero bytes (past `size`).
constexpr size_t kTextPadding = 16;
void StartLexer(Lexer& lexer, const char* text, size_t size);
Token NextToken(Lexer& lexer);
Token PeekToken(Lexer& lexer);
// Right after a `{` token: the word inside the braces (which may contain `-`), as a Name token,
// or, where no word starts, an Other token of the byte found there (empty at the end of the text),
// not consumed. The closing brace is left for NextToken.
Token ReadBraceWord(Lexer& lexer);

// Reads the number whose digits start at `begin`; `hexOnly` for the `$0ff` form. Returns where the
// number ends; `valid` is false for a malformed literal.
const char* ReadNumber(const char* begin, const char* end, bool hexOnly, bool& valid, uint64_t& value,
                       bool& overflow);
// The value of a Number token (wrapped to 64 bits when `overflow`).
uint64_t NumberValue(const Lexer& lexer, const Token& number);

bool IsNameByte(uint8_t c);

// The first 8 bytes of a name, with A-Z folded to a-z (OR 0x20, which maps no other name byte
// onto a letter or digit), as one integer: 0 past the name's end. Reads 8 bytes, which the
// padding after the text allows.
inline uint64_t WordKey(const Token& token) {
  uint64_t bytes;
  memcpy(&bytes, token.text, 8);
  uint64_t mask = token.size >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * token.size)) - 1;
  return (bytes | 0x2020202020202020ull) & mask;
}

// Case-insensitive comparison of a token's text with a lower-case word of letters, digits, `.`
// and `-`. OR-ing 0x20 folds A-Z and maps no other byte of a name onto those.
template <size_t N>
bool TokenIs(const Token& token, const char (&lowerWord)[N]) {
  if (token.size != N - 1) return false;
  for (size_t i = 0; i < N - 1; i++)
    if (char(token.text[i] | 0x20) != lowerWord[i]) return false;
  return true;
}
