// Register names, size keywords and prefix words, all case-insensitive. A word is packed into one
// integer and found with a single probe of a hash table built on first use: no string compares.
#include "assembler/asm_registers.h"

#include <cstring>
#include <string>

using asmjit::InstOptions;
using asmjit::RegType;
using asmjit::x86::Reg;

namespace {

struct WordEntry {
  uint64_t key;  // 0 for an empty slot
  WordInfo info;
};

constexpr uint32_t wordSlotBits = 10;
constexpr uint32_t wordSlots = 1u << wordSlotBits;  // over three times the words

uint32_t Hash(uint64_t key) { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> (64 - wordSlotBits)); }

// The same key as WordKey gives for a token of these bytes.
uint64_t KeyOf(const char* word, size_t size) {
  char bytes[16] = {};
  memcpy(bytes, word, size < sizeof bytes ? size : sizeof bytes);
  return WordKey(Token{bytes, uint32_t(size), TokenKind::Name, false});
}

// The slot that holds `key`, or the empty slot where it would go.
uint32_t SlotOf(const WordEntry* table, uint64_t key) {
  uint32_t i = Hash(key);
  while (table[i].key && table[i].key != key) i = (i + 1) & (wordSlots - 1);
  return i;
}

void Add(WordEntry* table, const std::string& word, WordKind kind, RegType type, uint32_t id, uint32_t value = 0) {
  uint64_t key = KeyOf(word.data(), word.size());
  table[SlotOf(table, key)] = {key, {kind, type, uint8_t(id), value}};
}

void AddRegisters(WordEntry* table, const char* const* names, int count, RegType type, int firstId = 0) {
  for (int i = 0; i < count; i++) Add(table, names[i], WordKind::Register, type, uint32_t(firstId + i));
}

// `prefix` followed by 0..9 (all of them, so that k8 reaches asmjit and fails there) and by the
// two-digit numbers below `count`, a leading zero included (r01, k07).
void AddNumbered(WordEntry* table, const std::string& prefix, const std::string& suffix, RegType type, int count) {
  for (int n = 0; n < 10 || n < count; n++)
    Add(table, prefix + std::to_string(n) + suffix, WordKind::Register, type, uint32_t(n));
  for (int n = 0; n < 10 && n < count; n++)
    Add(table, prefix + "0" + std::to_string(n) + suffix, WordKind::Register, type, uint32_t(n));
}

void AddGeneralRegisters(WordEntry* table) {
  static const char* const gp8[] = {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil"};
  static const char* const gp8hi[] = {"ah", "ch", "dh", "bh"};
  static const char* const gp16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
  static const char* const gp32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
  static const char* const gp64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"};
  static const char* const segments[] = {"es", "cs", "ss", "ds", "fs", "gs"};
  AddRegisters(table, gp8, 8, RegType::kX86_GpbLo);
  AddRegisters(table, gp8hi, 4, RegType::kX86_GpbHi);
  AddRegisters(table, gp16, 8, RegType::kX86_Gpw);
  AddRegisters(table, gp32, 8, RegType::kX86_Gpd);
  AddRegisters(table, gp64, 8, RegType::kX86_Gpq);
  AddRegisters(table, segments, 6, RegType::kX86_SReg, 1);
  Add(table, "rip", WordKind::Register, RegType::kX86_Rip, 0);
  // r0..r15 and their b/w/d forms; r0..r7 are the legacy registers.
  AddNumbered(table, "r", "", RegType::kX86_Gpq, 16);
  AddNumbered(table, "r", "b", RegType::kX86_GpbLo, 16);
  AddNumbered(table, "r", "w", RegType::kX86_Gpw, 16);
  AddNumbered(table, "r", "d", RegType::kX86_Gpd, 16);
}

void AddOtherRegisters(WordEntry* table) {
  AddNumbered(table, "xmm", "", RegType::kX86_Xmm, 32);
  AddNumbered(table, "ymm", "", RegType::kX86_Ymm, 32);
  AddNumbered(table, "zmm", "", RegType::kX86_Zmm, 32);
  AddNumbered(table, "k", "", RegType::kX86_KReg, 8);
  AddNumbered(table, "mm", "", RegType::kX86_Mm, 8);
  AddNumbered(table, "st", "", RegType::kX86_St, 8);
  AddNumbered(table, "fp", "", RegType::kX86_St, 8);
  // Two-digit bound registers are read up to bnd15, which do not exist (asmjit refuses them).
  AddNumbered(table, "bnd", "", RegType::kX86_Bnd, 16);
  AddNumbered(table, "tmm", "", RegType::kX86_Tmm, 8);
  AddNumbered(table, "cr", "", RegType::kX86_CReg, 16);
  AddNumbered(table, "dr", "", RegType::kX86_DReg, 16);
}

void AddKeywords(WordEntry* table) {
  struct Sized {
    const char* word;
    uint32_t size;
  };
  static const Sized sizes[] = {
      {"byte", 1},     {"word", 2},    {"dword", 4},  {"fword", 6},    {"qword", 8},   {"mmword", 8},
      {"tword", 10},   {"tbyte", 10},  {"oword", 16}, {"xword", 16},   {"xmmword", 16}, {"dqword", 16},
      {"yword", 32},   {"ymmword", 32}, {"qqword", 32}, {"zword", 64}, {"zmmword", 64},
  };
  for (const Sized& s : sizes) Add(table, s.word, WordKind::Size, RegType::kNone, 0, s.size);
  struct Prefix {
    const char* word;
    InstOptions option;
  };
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
  for (const Prefix& p : prefixes) Add(table, p.word, WordKind::Prefix, RegType::kNone, 0, uint32_t(p.option));
}

const WordEntry* BuildTable() {
  static WordEntry table[wordSlots];
  AddGeneralRegisters(table);
  AddOtherRegisters(table);
  AddKeywords(table);
  return table;
}

}  // namespace

WordInfo LookupWord(const Token& name) {
  static const WordEntry* table = BuildTable();
  // Every word of the table has 2..8 bytes.
  if (name.size < 2 || name.size > 8) return WordInfo{};
  return table[SlotOf(table, WordKey(name))].info;
}

bool LookupRegister(const Token& name, Reg& out) {
  WordInfo word = LookupWord(name);
  if (word.kind != WordKind::Register) return false;
  out = RegisterOf(word);
  return true;
}

InstOptions LookupPrefixWord(const Token& name) {
  WordInfo word = LookupWord(name);
  return word.kind == WordKind::Prefix ? InstOptions(word.value) : InstOptions::kNone;
}
