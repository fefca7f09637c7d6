// Mnemonics: asmjit's names plus sal, jrcxz and the size-suffixed string instructions.
#include "loader/asm_mnemonics.h"

#include <cstring>

using namespace asmjit;

namespace {

// Ties the stem shared by a family of string mnemonics to its kind and asmjit id. LookupString
// measures the stem with strlen, so its length may differ from row to row.
struct StringFamily {
  const char* stem;  // 4 letters
  StringKind kind;
  InstId id;
};

// No stem is a prefix of another, so the first stem that matches settles the family and the order
// of the rows doesn't matter.
const StringFamily stringFamilies[] = {
    {"movs", StringKind::Movs, x86::Inst::kIdMovs}, {"cmps", StringKind::Cmps, x86::Inst::kIdCmps},
    {"lods", StringKind::Lods, x86::Inst::kIdLods}, {"scas", StringKind::Scas, x86::Inst::kIdScas},
    {"stos", StringKind::Stos, x86::Inst::kIdStos}, {"ins", StringKind::Ins, x86::Inst::kIdIns},
    {"outs", StringKind::Outs, x86::Inst::kIdOuts},
};

// 0 means the letter is no size suffix; LookupString then refuses the word.
uint8_t SuffixSize(char suffix) {
  switch (suffix) {
    case 'b': return 1;
    case 'w': return 2;
    case 'd': return 4;
    case 'q': return 8;
    default: return 0;
  }
}

// movs, movsb, ... stosq, insb, outsd.
bool LookupString(const char* word, size_t size, Mnemonic& out) {
  for (const StringFamily& family : stringFamilies) {
    size_t stemSize = strlen(family.stem);
    // Only the start is compared, so other instructions get in here too: movsx and insertps match
    // a stem, fail the suffix test below and return false with `out` untouched, which leaves them
    // to asmjit's own table.
    if (strncmp(word, family.stem, stemSize) != 0) continue;
    if (size == stemSize) {
      out = {family.id, family.kind, 0, false};
      return true;
    }
    uint8_t elementSize = size == stemSize + 1 ? SuffixSize(word[stemSize]) : 0;
    // Port I/O has no 64-bit form, so insq and outsq are refused.
    bool ioFamily = family.kind == StringKind::Ins || family.kind == StringKind::Outs;
    if (elementSize == 0 || (ioFamily && elementSize == 8)) return false;
    // movsd and cmpsd are also SSE2 scalar instructions. The name alone can't decide, so the flag
    // leaves the choice to RewriteAlias, which sees the operands.
    bool sse = elementSize == 4 && (family.kind == StringKind::Movs || family.kind == StringKind::Cmps);
    out = {family.id, family.kind, elementSize, sse};
    return true;
  }
  return false;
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
  // Both operands carry the element size, because a bare mnemonic has no register or size keyword
  // to give it. cmps is the one that puts rsi first: cmpsb becomes byte [rsi], byte [rdi].
  x86::Mem destination = x86::ptr(x86::rdi, 0, size);
  x86::Mem source = x86::ptr(x86::rsi, 0, size);
  Operand* ops = parts.operands;
  switch (kind) {
    case StringKind::Movs: ops[0] = destination; ops[1] = source; break;
    case StringKind::Cmps: ops[0] = source; ops[1] = destination; break;
    case StringKind::Lods: ops[0] = Accumulator(size); ops[1] = source; break;
    case StringKind::Scas: ops[0] = Accumulator(size); ops[1] = destination; break;
    case StringKind::Stos: ops[0] = destination; ops[1] = Accumulator(size); break;
    // Other kinds return before the count is set, so `parts` stays as it was.
    default: return;
  }
  parts.count = 2;
  parts.lastMemory = -1;
}

// Register ids are shared between register types, so the type is checked as well; both [rsp] and
// [esp] match the id of sp.
bool IsGpBase(const x86::Mem& memory, uint32_t id) {
  return memory.hasBaseReg() && (memory.baseType() == RegType::kX86_Gpq || memory.baseType() == RegType::kX86_Gpd) &&
         memory.baseId() == id;
}

}  // namespace

Mnemonic LookupMnemonic(const Token& word) {
  char lower[33];
  Mnemonic result = {x86::Inst::kIdNone, StringKind::None, 0, false};
  // A word that LowerCopy refuses comes back with kIdNone.
  if (!LowerCopy(word, lower, sizeof lower)) return result;
  if (strcmp(lower, "sal") == 0) {
    result.id = x86::Inst::kIdShl;
  } else if (strcmp(lower, "jrcxz") == 0) {
    result.id = x86::Inst::kIdJecxz;
  } else if (!LookupString(lower, word.size, result)) {
    // asmjit is asked last: it knows movsd as the SSE instruction, and asking it first would hide
    // the string form.
    result.id = InstAPI::stringToInstId(Arch::kX64, lower, word.size);
  }
  return result;
}

// Needs the operands already parsed. Mnemonics without a size suffix keep their id and operands;
// for the others the operands choose between string and SSE form and missing sizes are filled in.
Error RewriteAlias(ParseState& state, const Token& word, const Mnemonic& mnemonic, InstId& id,
                   InstructionParts& parts) {
  id = mnemonic.id;
  if (mnemonic.elementSize == 0) return kErrorOk;
  // These two aliases never produced a working instruction; keep their results.
  if (mnemonic.kind == StringKind::Ins) return Fail(state, kErrorInvalidInstruction, word, "unsupported alias:");
  if (mnemonic.kind == StringKind::Outs) return Fail(state, kErrorInvalidState, word, "unsupported alias:");
  if (mnemonic.sseOrString) {
    // movsd alone or with two memory operands is the string move; movsd xmm0, [rax] has a register
    // and becomes the SSE one.
    bool string = parts.count == 0 ||
                  (parts.count == 2 && parts.operands[0].isMem() && parts.operands[1].isMem());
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
    Operand& operand = parts.operands[i];
    // Only memory without a size takes the suffix's: in lodsb al, [rsi] the source becomes one
    // byte wide. A size written out is kept.
    if (operand.isMem() && operand.as<x86::Mem>().size() == 0) operand.as<x86::Mem>().setSize(mnemonic.elementSize);
  }
  return kErrorOk;
}

// Drops a segment override that names what the processor would use anyway, so no needless prefix
// is encoded. ss:[rsp+8] loses its ss, while ds:[rbp] keeps ds because rbp defaults to ss.
void RemoveDefaultSegments(bool stringInstruction, InstructionParts& parts) {
  for (uint32_t i = 0; i < parts.count; i++) {
    if (!parts.operands[i].isMem()) continue;
    x86::Mem& memory = parts.operands[i].as<x86::Mem>();
    if (!memory.hasSegment()) continue;
    uint32_t segment = memory.segmentId();
    bool stackBase = IsGpBase(memory, x86::Gp::kIdSp) || IsGpBase(memory, x86::Gp::kIdBp);
    uint32_t defaultSegment = stackBase ? x86::SReg::kIdSs : x86::SReg::kIdDs;
    // A string instruction always addresses its rdi operand through es, so es:[rdi] is redundant
    // there; elsewhere it is a real override and stays.
    if (segment == defaultSegment ||
        (stringInstruction && segment == x86::SReg::kIdEs && IsGpBase(memory, x86::Gp::kIdDi)))
      memory.resetSegment();
  }
}
