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

struct Token {
  TokenKind kind;
  bool overflow;     // a Number wider than 64 bits
  uint32_t size;     // bytes of source text
  const char* text;  // where the token starts in the source
  uint64_t value;    // Number only
  int line;          // 1-based
  int column;        // 1-based, in bytes
};

// The tokenizer's position in one text, with one token of lookahead.
struct Lexer {
  const char* cur;
  const char* end;
  const char* lineStart;
  int line;
  bool hasPeeked;
  Token peeked;
};

void StartLexer(Lexer& lexer, const char* text, size_t size);
Token NextToken(Lexer& lexer);
const Token& PeekToken(Lexer& lexer);
// Right after a `{` token: the word inside the braces (which may contain `-`), as a Name token
// that may be empty. The closing brace is left for NextToken.
Token ReadBraceWord(Lexer& lexer);

// Reads the number whose text runs from `begin` (a digit) into `token`; `hexOnly` for the `$0ff`
// form. Returns where the number ends; the token is Invalid when the literal is malformed.
const char* ReadNumber(const char* begin, const char* end, bool hexOnly, Token& token);

bool IsNameByte(uint8_t c);

// Case-insensitive comparison of a token's text with a lower-case word.
bool TokenIs(const Token& token, const char* lowerWord);
// Copies the token's text, lower-cased and zero-terminated, into `out` (capacity bytes);
// false if it does not fit.
bool LowerCopy(const Token& token, char* out, size_t capacity);
