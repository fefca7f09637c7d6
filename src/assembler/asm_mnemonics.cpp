// Mnemonics: asmjit's names plus sal, jrcxz and the size-suffixed string instructions.
#include "assembler/asm_mnemonics.h"

#include <cstring>
#include <string>
#include <vector>

using namespace asmjit;

namespace {

// Every asmjit x86 instruction name and the syntax's aliases, in one open-addressing hash table
// built on first use. A word's first 8 bytes, case-folded, are one integer key; only the rare
// longer names compare their remaining bytes.
struct MnemonicEntry {
  uint64_t key;      // 0 for an empty slot
  uint32_t size;
  // Not owned: it points to a string literal or into BuildMnemonicTable's static names, both of
  // which live as long as the table.
  const char* name;  // lower case
  Mnemonic mnemonic;
};

constexpr uint32_t mnemonicSlotBits = 12;
// Must be a power of two, since SlotOf wraps with a mask. At least one slot must stay empty, or
// the search for an unknown word would never end.
constexpr uint32_t mnemonicSlots = 1u << mnemonicSlotBits;  // over twice the names

// Stored keys come from the same WordKey that lookups use, so the two agree. The zeroed buffer
// puts zeros after a short name.
uint64_t KeyOf(const char* name, size_t size) {
  char bytes[16] = {};
  memcpy(bytes, name, size < 8 ? size : 8);
  return WordKey(Token{bytes, uint32_t(size), TokenKind::Name, false});
}

// OR-ing 0x20 folds A-Z to a-z; mnemonics hold only lower-case letters and digits.
bool SameTail(const char* word, const char* name, size_t size) {
  for (size_t i = 8; i < size; i++)
    if (uint8_t(word[i] | 0x20) != uint8_t(name[i])) return false;
  return true;
}

// The slot that holds the word, or the empty slot where it would go.
uint32_t SlotOf(const MnemonicEntry* table, const char* word, size_t size, uint64_t key) {
  // The product's top 12 bits pick the first slot. The size is mixed in so that names sharing
  // their first 8 bytes but not their length hash differently.
  uint32_t i = uint32_t(((key ^ size) * 0x9E3779B97F4A7C15ull) >> (64 - mnemonicSlotBits));
  while (table[i].key && (table[i].key != key || table[i].size != size || !SameTail(word, table[i].name, size)))
    i = (i + 1) & (mnemonicSlots - 1);
  return i;
}

// A name already in the table is overwritten, so the last insertion wins: the string alias movsd
// replaces asmjit's SSE entry of the same name.
void Insert(MnemonicEntry* table, const char* name, const Mnemonic& mnemonic) {
  size_t size = strlen(name);
  uint64_t key = KeyOf(name, size);
  table[SlotOf(table, name, size, key)] = {key, uint32_t(size), name, mnemonic};
}

struct StringFamily {
  const char* stem;
  StringKind kind;
  InstId id;
};

const StringFamily stringFamilies[] = {
    {"movs", StringKind::Movs, x86::Inst::kIdMovs}, {"cmps", StringKind::Cmps, x86::Inst::kIdCmps},
    {"lods", StringKind::Lods, x86::Inst::kIdLods}, {"scas", StringKind::Scas, x86::Inst::kIdScas},
    {"stos", StringKind::Stos, x86::Inst::kIdStos}, {"ins", StringKind::Ins, x86::Inst::kIdIns},
    {"outs", StringKind::Outs, x86::Inst::kIdOuts},
};

// movsb, stosq, insd...: the family's id, with the suffix's element size.
void InsertStringAliases(MnemonicEntry* table, std::vector<std::string>& names) {
  static const char suffixes[] = {'b', 'w', 'd', 'q'};
  for (const StringFamily& family : stringFamilies) {
    Insert(table, family.stem, {family.id, family.kind, 0, false});
    bool io = family.kind == StringKind::Ins || family.kind == StringKind::Outs;
    // The port families have no q form, as x86 port transfers stop at 4 bytes. The index is also
    // the exponent of the size: b 1, w 2, d 4, q 8.
    for (int i = 0; i < (io ? 3 : 4); i++) {
      names.push_back(std::string(family.stem) + suffixes[i]);
      uint8_t size = uint8_t(1u << i);
      // movsd and cmpsd also name SSE instructions, so the choice waits for the operands in
      // RewriteAlias.
      bool sse = size == 4 && (family.kind == StringKind::Movs || family.kind == StringKind::Cmps);
      Insert(table, names.back().c_str(), {family.id, family.kind, size, sse});
    }
  }
}

const MnemonicEntry* BuildMnemonicTable() {
  static MnemonicEntry table[mnemonicSlots];
  static std::vector<std::string> names;
  // The 32 spare places cover the 26 suffixed names: five families with four and two with three. A
  // reallocation would move short strings and leave the table's pointers dangling.
  names.reserve(x86::Inst::_kIdCount + 32);  // stable c_str() pointers from here on
  String name;
  for (InstId id = 1; id < x86::Inst::_kIdCount; id++) {
    name.clear();
    if (InstAPI::instIdToString(Arch::kX64, id, name) != kErrorOk || name.empty()) continue;
    names.emplace_back(name.data(), name.size());
    Insert(table, names.back().c_str(), {id, StringKind::None, 0, false});
  }
  Insert(table, "sal", {x86::Inst::kIdShl, StringKind::None, 0, false});
  Insert(table, "jrcxz", {x86::Inst::kIdJecxz, StringKind::None, 0, false});
  // Must come after the loop over asmjit's names, so that the aliases replace entries of the same
  // name.
  InsertStringAliases(table, names);
  return table;
}

x86::Gp Accumulator(uint32_t size) {
  switch (size) {
    case 1: return x86::al;
    case 2: return x86::ax;
    case 4: return x86::eax;
    default: return x86::rax;
  }
}

// The operands a bare string mnemonic stands for, in asmjit's order.
void ImplicitStringOperands(StringKind kind, uint32_t size, InstructionParts& parts) {
  x86::Mem destination = x86::ptr(x86::rdi, 0, size);
  x86::Mem source = x86::ptr(x86::rsi, 0, size);
  Operand_* ops = parts.operands;
  switch (kind) {
    case StringKind::Movs: ops[0] = destination; ops[1] = source; break;
    // cmps compares [rsi] with [rdi], so its source comes first, the reverse of movs.
    case StringKind::Cmps: ops[0] = source; ops[1] = destination; break;
    case StringKind::Lods: ops[0] = Accumulator(size); ops[1] = source; break;
    case StringKind::Scas: ops[0] = Accumulator(size); ops[1] = destination; break;
    case StringKind::Stos: ops[0] = destination; ops[1] = Accumulator(size); break;
    default: return;
  }
  parts.count = 2;
  parts.lastMemory = -1;
}

// Takes the 64-bit and the 32-bit form of the register, so rbp and ebp both count. hasBaseReg
// keeps out label bases, whose baseId is a label id.
bool IsGpBase(const x86::Mem& memory, uint32_t id) {
  return memory.hasBaseReg() && (memory.baseType() == RegType::kX86_Gpq || memory.baseType() == RegType::kX86_Gpd) &&
         memory.baseId() == id;
}

}  // namespace

Mnemonic LookupMnemonic(const Token& word) {
  static const MnemonicEntry* table = BuildMnemonicTable();
  if (word.size == 0 || word.size > 32) return {x86::Inst::kIdNone, StringKind::None, 0, false};
  const MnemonicEntry& slot = table[SlotOf(table, word.text, word.size, WordKey(word))];
  return slot.key ? slot.mnemonic : Mnemonic{x86::Inst::kIdNone, StringKind::None, 0, false};
}

Error RewriteAlias(ParseState& state, const Token& word, const Mnemonic& mnemonic, InstId& id,
                   InstructionParts& parts) {
  id = mnemonic.id;
  // Plain names, bare stems such as movs among them, keep their operands as written; only suffixed
  // aliases go on.
  if (mnemonic.elementSize == 0) return kErrorOk;
  // Without operands these two aliases never produced a working instruction; keep their results.
  if (parts.count == 0 && mnemonic.kind == StringKind::Ins)
    return Fail(state, kErrorInvalidInstruction, word, "unsupported alias:");
  if (parts.count == 0 && mnemonic.kind == StringKind::Outs)
    return Fail(state, kErrorInvalidState, word, "unsupported alias:");
  if (mnemonic.sseOrString) {
    bool string = parts.count == 0 ||
                  (parts.count == 2 && parts.operands[0].isMem() && parts.operands[1].isMem());
    // movsd xmm0, [rax] takes the SSE id and keeps its operands; a bare movsd or movsd [rdi],
    // [rsi] goes on as a 4-byte string move.
    if (!string) {
      id = mnemonic.kind == StringKind::Movs ? x86::Inst::kIdMovsd : x86::Inst::kIdCmpsd;
      return kErrorOk;
    }
  }
  if (parts.count == 0) {
    ImplicitStringOperands(mnemonic.kind, mnemonic.elementSize, parts);
    return kErrorOk;
  }
  for (uint32_t i = 0; i < parts.count; i++) {
    Operand_& operand = parts.operands[i];
    // The suffix fills in only a missing size: stosq [rdi], rax makes the memory 8 bytes, while a
    // size written in the text is kept.
    if (operand.isMem() && operand.as<x86::Mem>().size() == 0) operand.as<x86::Mem>().setSize(mnemonic.elementSize);
  }
  return kErrorOk;
}

void RemoveDefaultSegments(bool stringAlias, InstructionParts& parts) {
  for (uint32_t i = 0; i < parts.count; i++) {
    if (!parts.operands[i].isMem()) continue;
    x86::Mem& memory = parts.operands[i].as<x86::Mem>();
    if (!memory.hasSegment()) continue;
    uint32_t segment = memory.segmentId();
    // The processor addresses through ss when the base is sp or bp, else through ds: ss:[rbp]
    // loses its override, but ds:[rbp] keeps it.
    bool stackBase = IsGpBase(memory, x86::Gp::kIdSp) || IsGpBase(memory, x86::Gp::kIdBp);
    uint32_t defaultSegment = stackBase ? x86::SReg::kIdSs : x86::SReg::kIdDs;
    // A string instruction addresses its rdi operand through es, which makes es a default there
    // too.
    if (segment == defaultSegment ||
        (stringAlias && segment == x86::SReg::kIdEs && IsGpBase(memory, x86::Gp::kIdDi)))
      memory.resetSegment();
  }
}
