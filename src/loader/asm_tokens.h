// Splitting guest source text into tokens.
#pragma once
#include <cstddef>
#include <cstdint>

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

void StartLexer(Lexer& lexer, const char* text, size_t size);
Token NextToken(Lexer& lexer);
Token PeekToken(Lexer& lexer);
// Right after a `{` token: the word inside the braces (which may contain `-`), as a Name token
// that may be empty. The closing brace is left for NextToken.
Token ReadBraceWord(Lexer& lexer);

// Reads the number whose digits start at `begin`; `hexOnly` for the `$0ff` form. Returns where the
// number ends; `valid` is false for a malformed literal.
const char* ReadNumber(const char* begin, const char* end, bool hexOnly, bool& valid, uint64_t& value,
                       bool& overflow);
// The value of a Number token (wrapped to 64 bits when `overflow`).
uint64_t NumberValue(const Lexer& lexer, const Token& number);

bool IsNameByte(uint8_t c);

// Case-insensitive comparison of a token's text with a lower-case word.
bool TokenIs(const Token& token, const char* lowerWord);
// Copies the token's text, lower-cased and zero-terminated, into `out` (capacity bytes);
// false if it does not fit.
bool LowerCopy(const Token& token, char* out, size_t capacity);
