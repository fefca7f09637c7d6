// Register names, size keywords and prefix words, all case-insensitive.
#include "loader/asm_registers.h"

#include <cstring>

using asmjit::InstOptions;
using asmjit::RegType;
using asmjit::x86::Reg;

namespace {

// The eight legacy registers in encoding order, per size.
const char* const legacy8[] = {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil"};
// The index is the id within a separate high-byte type, so `ch` gives id 1 just as `cl` does, and
// only the type tells them apart.
const char* const legacyHi8[] = {"ah", "ch", "dh", "bh"};
const char* const legacy16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const legacy32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const legacy64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"};
const char* const segments[] = {"es", "cs", "ss", "ds", "fs", "gs"};

// A linear, case-sensitive search: `word` must already be lower-case. -1 means absent, which
// callers test with `>= 0` because index 0 is a valid register.
int IndexIn(const char* const* names, int count, const char* word) {
  for (int i = 0; i < count; i++)
    if (strcmp(names[i], word) == 0) return i;
  return -1;
}

// Parses the register number at `digits`. One digit is always taken (k8 is a register that
// asmjit then refuses); two digits must name a register of the class. Returns -1 otherwise.
int RegisterNumber(const char* digits, int classSize) {
  size_t size = strlen(digits);
  if (size == 1 && digits[0] >= '0' && digits[0] <= '9') return digits[0] - '0';
  // The first of two digits starts at 1, so a leading zero is refused: `xmm7` is a register,
  // `xmm07` is not. Longer digit strings and stray letters end here too.
  if (size != 2 || digits[0] < '1' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9') return -1;
  int number = (digits[0] - '0') * 10 + (digits[1] - '0');
  // For a class of 32, "31" gives 31 and "32" gives -1.
  return number < classSize ? number : -1;
}

// Turns the -1 of a failed number parse into false and leaves `out` untouched, so callers can pass
// RegisterNumber's result straight in.
bool Make(RegType type, int id, Reg& out) {
  if (id < 0) return false;
  out = Reg::fromTypeAndId(type, uint32_t(id));
  return true;
}

// Expects a word that LookupRegister has found to begin with `r` and a digit. Ids 0 to 7 are the
// legacy registers under another name, so `r0d` gives the same register as `eax`.
bool LookupNumberedGp(const char* word, Reg& out) {
  // r0..r15 with an optional b/w/d suffix.
  char digits[3] = {};
  size_t size = strlen(word + 1);
  RegType type = RegType::kX86_Gpq;
  // `size` leaves out the leading `r`, so this index is the word's last character, not its
  // terminator.
  char last = word[size];
  if (last == 'b' || last == 'w' || last == 'd') {
    type = last == 'b' ? RegType::kX86_GpbLo : last == 'w' ? RegType::kX86_Gpw : RegType::kX86_Gpd;
    size--;
  }
  // Keeps the copy within `digits` and its last byte zero, as RegisterNumber needs a terminated
  // string. `r10d` has size 3, drops to 2 without its suffix and copies "10"; `r100` stops here.
  if (size < 1 || size > 2) return false;
  memcpy(digits, word + 1, size);
  if (size == 1 && (digits[0] < '0' || digits[0] > '9')) return false;
  return Make(type, RegisterNumber(digits, 16), out);
}

bool LookupLegacy(const char* word, Reg& out) {
  int i;
  if ((i = IndexIn(legacy64, 8, word)) >= 0) return Make(RegType::kX86_Gpq, i, out);
  if ((i = IndexIn(legacy32, 8, word)) >= 0) return Make(RegType::kX86_Gpd, i, out);
  if ((i = IndexIn(legacy16, 8, word)) >= 0) return Make(RegType::kX86_Gpw, i, out);
  if ((i = IndexIn(legacy8, 8, word)) >= 0) return Make(RegType::kX86_GpbLo, i, out);
  if ((i = IndexIn(legacyHi8, 4, word)) >= 0) return Make(RegType::kX86_GpbHi, i, out);
  // asmjit numbers segment registers from 1, with 0 for no segment, hence the shift: `fs` at index
  // 4 becomes id 5.
  if ((i = IndexIn(segments, 6, word)) >= 0) return Make(RegType::kX86_SReg, i + 1, out);
  if (strcmp(word, "rip") == 0) return Make(RegType::kX86_Rip, 0, out);
  return false;
}

struct NumberedClass {
  const char* prefix;
  RegType type;
  int count;
};

// No prefix here begins another one, so a word matches at most one row and the order of rows is
// free. `count` limits two-digit numbers only. `st` and `fp` are two spellings of the same x87
// registers.
const NumberedClass numberedClasses[] = {
    {"xmm", RegType::kX86_Xmm, 32}, {"ymm", RegType::kX86_Ymm, 32}, {"zmm", RegType::kX86_Zmm, 32},
    {"bnd", RegType::kX86_Bnd, 4},  {"tmm", RegType::kX86_Tmm, 8},  {"mm", RegType::kX86_Mm, 8},
    {"st", RegType::kX86_St, 8},    {"fp", RegType::kX86_St, 8},    {"cr", RegType::kX86_CReg, 16},
    {"dr", RegType::kX86_DReg, 16}, {"k", RegType::kX86_KReg, 8},
};

bool LookupNumbered(const char* word, Reg& out) {
  for (const NumberedClass& cls : numberedClasses) {
    size_t prefixSize = strlen(cls.prefix);
    // Something must follow the prefix, so a bare `bnd` is no register and stays available as a
    // prefix word. After a match the result is final, even when the number is bad.
    if (strncmp(word, cls.prefix, prefixSize) == 0 && word[prefixSize] != 0)
      return Make(cls.type, RegisterNumber(word + prefixSize, cls.count), out);
  }
  return false;
}

}  // namespace

bool LookupRegister(const Token& name, Reg& out) {
  char word[8];
  // Seven characters and the zero fit, more than the longest register name needs; a longer token
  // cannot be a register. On failure `out` keeps its old value.
  if (name.size < 2 || !LowerCopy(name, word, sizeof word)) return false;
  // The digit test separates `r8` from `rax`, `rsp` and `rip`, which go to the legacy tables.
  if (word[0] == 'r' && word[1] >= '0' && word[1] <= '9') return LookupNumberedGp(word, out);
  return LookupLegacy(word, out) || LookupNumbered(word, out);
}

// Returns the operand size in bytes; 0 means that the word is no size keyword.
uint32_t LookupSizeKeyword(const Token& name) {
  struct Keyword {
    const char* word;
    uint32_t size;
  };
  static const Keyword keywords[] = {
      {"byte", 1},     {"word", 2},   {"dword", 4},   {"fword", 6},    {"qword", 8},
      {"mmword", 8},   {"tword", 10}, {"tbyte", 10},  {"oword", 16},   {"xword", 16},
      {"xmmword", 16}, {"dqword", 16}, {"yword", 32}, {"ymmword", 32}, {"qqword", 32},
      {"zword", 64},   {"zmmword", 64},
  };
  // Exactly enough for the longest keywords, such as `xmmword`, with the terminator. A longer
  // keyword in the table would never match unless this grows.
  char word[8];
  if (name.size < 4 || !LowerCopy(name, word, sizeof word)) return 0;
  for (const Keyword& keyword : keywords)
    if (strcmp(keyword.word, word) == 0) return keyword.size;
  return 0;
}

InstOptions LookupPrefixWord(const Token& name) {
  struct Prefix {
    const char* word;
    InstOptions option;
  };
  // Synonyms share one option, so the spelling is lost: `repe` and `repz` become `rep`. `bnd` maps
  // to the `repne` option because both are the byte F2.
  static const Prefix prefixes[] = {
      {"lock", InstOptions::kX86_Lock},         {"rep", InstOptions::kX86_Rep},
      {"repe", InstOptions::kX86_Rep},          {"repz", InstOptions::kX86_Rep},
      {"repne", InstOptions::kX86_Repne},       {"repnz", InstOptions::kX86_Repne},
      {"bnd", InstOptions::kX86_Repne},         {"xacquire", InstOptions::kX86_XAcquire},
      {"xrelease", InstOptions::kX86_XRelease}, {"rex", InstOptions::kX86_Rex},
      {"vex", InstOptions::kX86_Vex},           {"vex3", InstOptions::kX86_Vex3},
      {"evex", InstOptions::kX86_Evex},         {"modrm", InstOptions::kX86_ModRM},
      {"modmr", InstOptions::kX86_ModMR},       {"short", InstOptions::kShortForm},
      {"long", InstOptions::kLongForm},
  };
  // Must hold the longest word in the table, `xacquire` or `xrelease`, and its terminator.
  char word[12];
  if (name.size < 3 || !LowerCopy(name, word, sizeof word)) return InstOptions::kNone;
  for (const Prefix& prefix : prefixes)
    if (strcmp(prefix.word, word) == 0) return prefix.option;
  return InstOptions::kNone;
}
