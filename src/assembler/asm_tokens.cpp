// The tokenizer: blanks, comments, names, punctuation. Numbers are in asm_numbers.cpp.
#include "assembler/asm_tokens.h"

#include <array>
#include <cstring>

namespace {

enum CharClass : uint8_t {
  kInvalidByte,
  kBlank,
  kLineFeed,
  kDigit,
  kLetter,
  kNameStart,  // _ and @
  kDollar,
  kDot,
  kQuestion,
  kSemicolon,
  kSlash,
  kPunct,
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0x21; c < 0x7F; c++) classes[c] = kPunct;
  classes[' '] = classes['\t'] = classes['\v'] = classes['\f'] = classes['\r'] = kBlank;
  classes['\n'] = kLineFeed;
  for (int c = '0'; c <= '9'; c++) classes[c] = kDigit;
  for (int c = 'a'; c <= 'z'; c++) classes[c] = classes[c - 'a' + 'A'] = kLetter;
  classes['_'] = classes['@'] = kNameStart;
  classes['$'] = kDollar;
  classes['.'] = kDot;
  classes['?'] = kQuestion;
  classes[';'] = kSemicolon;
  classes['/'] = kSlash;
  return classes;
}

constexpr std::array<uint8_t, 256> charClasses = MakeClasses();

// Letters, digits, `_`, `@`, `$` and `.`: the bytes that continue a name.
constexpr std::array<bool, 256> MakeNameBytes() {
  std::array<bool, 256> nameBytes{};
  for (int c = 0; c < 256; c++) {
    uint8_t cls = charClasses[c];
    nameBytes[c] = cls == kLetter || cls == kDigit || cls == kNameStart || cls == kDollar || cls == kDot;
  }
  return nameBytes;
}

constexpr std::array<bool, 256> nameBytes = MakeNameBytes();

constexpr std::array<TokenKind, 128> MakePunctKinds() {
  std::array<TokenKind, 128> kinds{};
  for (auto& kind : kinds) kind = TokenKind::Other;
  kinds['['] = TokenKind::LBracket;
  kinds[']'] = TokenKind::RBracket;
  kinds['{'] = TokenKind::LBrace;
  kinds['}'] = TokenKind::RBrace;
  kinds['+'] = TokenKind::Plus;
  kinds['-'] = TokenKind::Minus;
  kinds['*'] = TokenKind::Star;
  kinds[','] = TokenKind::Comma;
  kinds[':'] = TokenKind::Colon;
  return kinds;
}

constexpr std::array<TokenKind, 128> punctKinds = MakePunctKinds();

uint8_t ClassOf(char c) { return charClasses[uint8_t(c)]; }

bool IsPunctClass(uint8_t cls) {
  return cls == kPunct || cls == kQuestion || cls == kSemicolon || cls == kSlash;
}

const char* SkipComment(const char* cur, const char* end) {
  const void* lineFeed = memchr(cur, '\n', size_t(end - cur));
  return lineFeed ? static_cast<const char*>(lineFeed) : end;
}

const char* SkipNameBytes(const char* cur) {
  while (nameBytes[uint8_t(*cur)]) cur++;
  return cur;
}

Token MakeToken(TokenKind kind, const char* begin, const char* end) {
  return Token{begin, uint32_t(end - begin), kind, false};
}

// `??` starts a name only when a name byte follows it. The padding after the text makes
// the bytes read here readable.
bool StartsQuestionName(const char* at) { return at[0] == '?' && at[1] == '?' && nameBytes[uint8_t(at[2])]; }

// `$` and `.` lead a name, but directly before punctuation they vanish (`$-1` is `-1`). Before
// `;` or `//` they stay a token of their own, and before `??x` they belong to the name.
// Returns true when `cur` should be re-read from the next byte.
bool DropsLeadByte(const char* cur, const char* end) {
  if (cur + 1 >= end) return false;
  switch (ClassOf(cur[1])) {
    case kSemicolon: return false;
    case kSlash: return cur[2] != '/';
    case kQuestion: return !StartsQuestionName(cur + 1);
    default: return IsPunctClass(ClassOf(cur[1]));
  }
}

Token LexNumber(Lexer& lexer, const char* begin, const char* digits, bool hexOnly) {
  bool valid, overflow;
  uint64_t value = 0;
  const char* after = ReadNumber(digits, lexer.end, hexOnly, valid, value, overflow);
  lexer.cur = after;
  lexer.numberText = begin;
  lexer.numberValue = value;
  return Token{begin, uint32_t(after - begin), valid ? TokenKind::Number : TokenKind::Invalid, valid && overflow};
}

Token LexName(Lexer& lexer, const char* begin, const char* from) {
  const char* after = SkipNameBytes(from);
  lexer.cur = after;
  return MakeToken(TokenKind::Name, begin, after);
}

Token LexPunct(Lexer& lexer, const char* at) {
  lexer.cur = at + 1;
  return MakeToken(punctKinds[uint8_t(*at)], at, at + 1);
}

Token LexLeadByte(Lexer& lexer, const char* cur, bool dollar) {
  const char* end = lexer.end;
  if (cur + 1 == end) {
    // A lone `$` at the very end is the name `$`; a lone `.` is nothing.
    lexer.cur = end;
    return MakeToken(dollar ? TokenKind::Name : TokenKind::Invalid, cur, end);
  }
  uint8_t next = ClassOf(cur[1]);
  if (dollar && next == kDigit) return LexNumber(lexer, cur, cur + 1, true);
  if (next == kDigit || next == kLetter || next == kNameStart || next == kDollar || next == kDot)
    return LexName(lexer, cur, cur + 1);
  if (StartsQuestionName(cur + 1)) return LexName(lexer, cur, cur + 3);
  lexer.cur = cur + 1;
  return MakeToken(TokenKind::Invalid, cur, cur + 1);
}

// Every token but a plain name or punctuation, from `cur` on (after blanks).
[[gnu::noinline]] Token LexOther(Lexer& lexer, const char* cur) {
  const char* end = lexer.end;
  for (;;) {
    // The zero bytes after the text end every loop here.
    while (ClassOf(*cur) == kBlank) cur++;
    uint8_t cls = ClassOf(*cur);
    if (cls == kLetter) return LexName(lexer, cur, cur + 1);
    if (cls == kPunct) return LexPunct(lexer, cur);
    if (cur == end) {
      lexer.cur = end;
      return MakeToken(TokenKind::End, end, end);
    }
    switch (cls) {
      case kLineFeed: {
        lexer.cur = cur + 1;
        lexer.line++;
        return MakeToken(TokenKind::LineEnd, cur, cur + 1);
      }
      case kSemicolon:
        cur = SkipComment(cur, end);
        continue;
      case kSlash:
        if (cur + 1 < end && cur[1] == '/') {
          cur = SkipComment(cur, end);
          continue;
        }
        return LexPunct(lexer, cur);
      case kDigit:
        return LexNumber(lexer, cur, cur, false);
      case kLetter:
      case kNameStart:
        return LexName(lexer, cur, cur + 1);
      case kDollar:
      case kDot:
        if (DropsLeadByte(cur, end)) {
          cur++;
          continue;
        }
        return LexLeadByte(lexer, cur, *cur == '$');
      case kQuestion:
        if (StartsQuestionName(cur)) return LexName(lexer, cur, cur + 2);
        return LexPunct(lexer, cur);
      case kPunct:
        return LexPunct(lexer, cur);
      default:
        lexer.cur = cur + 1;
        return MakeToken(TokenKind::Invalid, cur, cur + 1);
    }
  }
}

// Names and punctuation, most of the tokens, take no call: the rest (numbers, comments, line
// ends, the end) is apart, so that these do not pay for saving the registers it needs.
Token Lex(Lexer& lexer) {
  const char* cur = lexer.cur;
  while (ClassOf(*cur) == kBlank) cur++;
  uint8_t cls = ClassOf(*cur);
  if (cls == kLetter) return LexName(lexer, cur, cur + 1);
  if (cls == kPunct) return LexPunct(lexer, cur);
  return LexOther(lexer, cur);
}

}  // namespace

bool IsNameByte(uint8_t c) { return nameBytes[c]; }

void StartLexer(Lexer& lexer, const char* text, size_t size) {
  lexer.cur = text;
  lexer.end = text + size;
  lexer.line = 1;
  lexer.tokenLine = 1;
  lexer.peekedLine = 1;
  lexer.hasPeeked = false;
  lexer.numberText = nullptr;
  lexer.numberValue = 0;
}

Token NextToken(Lexer& lexer) {
  if (lexer.hasPeeked) {
    lexer.hasPeeked = false;
    lexer.tokenLine = lexer.peekedLine;
    return lexer.peeked;
  }
  lexer.tokenLine = lexer.line;
  return Lex(lexer);
}

Token PeekToken(Lexer& lexer) {
  if (!lexer.hasPeeked) {
    lexer.peekedLine = lexer.line;
    lexer.peeked = Lex(lexer);
    lexer.hasPeeked = true;
  }
  return lexer.peeked;
}

Token ReadBraceWord(Lexer& lexer) {
  const char* cur = lexer.cur;
  const char* end = lexer.end;
  while (cur < end && ClassOf(*cur) == kBlank) cur++;
  const char* begin = cur;
  // A word starts as a name does (a digit too, for 1to16): not with `-`, nor as a lone `$` or `.`.
  bool lone = (*cur == '$' || *cur == '.') && !nameBytes[uint8_t(cur[1])];
  if (StartsQuestionName(cur)) cur += 2;
  else if (lone || !nameBytes[uint8_t(*cur)]) return MakeToken(TokenKind::Other, begin, begin + (cur < end ? 1 : 0));
  while (cur < end && (IsNameByte(uint8_t(*cur)) || *cur == '-')) cur++;
  lexer.cur = cur;
  return MakeToken(TokenKind::Name, begin, cur);
}
