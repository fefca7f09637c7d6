// Why an instruction was refused: the validator is asked again with one operand changed, and a
// change that it accepts tells which operand is at fault and what it should be.
#include "assembler/asm_explain.h"

#include <string>

using namespace asmjit;

namespace {

// Refusals are explained by experiment: the operands are copied, one is replaced by a candidate,
// and the copy goes back to asmjit's validator, so what fits comes from its tables and not from
// rules kept here. ExplainInstructionError chooses the path by error code; general errors try
// memory size, then register size, then labels, and stop at the first that finds something. The
// explainers report by writing the failure position and failureNote in ParseState, and leave both
// alone when they find nothing. The hint functions stand apart: they match the text of a word or
// token and return static strings.
const uint32_t memorySizes[] = {1, 2, 4, 6, 8, 10, 16, 32, 64};

// The default stands for 64, the one entry of memorySizes without a case of its own. A size added
// to that array needs a case here too, or it would be reported as zmmword.
const char* SizeKeyword(uint32_t size) {
  switch (size) {
    case 1: return "byte";
    case 2: return "word";
    case 4: return "dword";
    case 6: return "fword";
    case 8: return "qword";
    case 10: return "tword";
    case 16: return "xmmword";
    case 32: return "ymmword";
    default: return "zmmword";
  }
}

// The options and the extra register go along unchanged, so a probe is judged under the same
// prefixes and mask as the refused instruction. `operands` must hold parts.count entries, not just
// the sourceCount ones that the explainers search.
bool Validates(InstId id, const InstructionParts& parts, const Operand_* operands) {
  BaseInst inst(id, parts.options, parts.extraReg);
  return InstAPI::validate(Arch::kX64, inst, operands, parts.count) == kErrorOk;
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const std::string* words, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; i++) {
    // The separator goes in front of a word, so the first gets none and the last gets " or ". With
    // three words, i = 1 adds ", " and i = 2 adds " or ": "byte, word or dword". A count of 0
    // gives an empty string.
    if (i > 0) out += i + 1 == count ? " or " : ", ";
    out += words[i];
  }
  return out;
}

}  // namespace

// Reads the source from `at` without a length, so the text has to end in a NUL. At `[rbx+8], eax`
// it returns `[rbx+8]`; at `-5, 1` the minus is no name byte, so the last loop runs to the comma
// and returns `-5`.
std::string OperandText(const char* at) {
  const char* end = at;
  if (*at == '[') {
    while (*end && *end != ']' && *end != '\n') end++;
    // The bracket is included only if it was found; an address left open ends with its line or
    // with the source.
    if (*end == ']') end++;
  } else {
    while (IsNameByte(uint8_t(*end))) end++;
    // A number with its sign, or anything else that is no name: up to the next separator.
    if (end == at)
      while (*end && *end != ',' && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r' && *end != ';') end++;
  }
  return std::string(at, size_t(end - at));
}

namespace {

// Position and note are set together so that the column and the message speak of the same operand.
// `index` has to be below sourceCount, as the callers' loops ensure.
void Explain(ParseState& state, const InstructionParts& parts, uint32_t index, std::string note) {
  state.failure.at = parts.operandAt[index];
  state.failureNote = std::move(note);
}

// A memory operand without a size: the size keywords that would make the instruction valid.
bool ExplainMemorySize(ParseState& state, InstId id, const InstructionParts& parts) {
  // The message quotes the operand as written, so the search covers sourceCount, while the probe
  // below copies all parts.count operands because the validator needs the full list.
  for (uint32_t i = 0; i < parts.sourceCount; i++) {
    const Operand_& operand = parts.operands[i];
    // Size 0 is asmjit's mark for a memory operand without a size. One with a written size is not
    // questioned here.
    if (!operand.isMem() || operand.as<x86::Mem>().size() != 0) continue;
    // Six is the most operands asmjit accepts for one instruction, so parts.count fits.
    Operand_ probe[6];
    for (uint32_t k = 0; k < parts.count; k++) probe[k] = parts.operands[k];
    std::string fitting[std::size(memorySizes)];
    size_t count = 0;
    bool word = false, qword = false;
    for (uint32_t size : memorySizes) {
      // Only the size changes; the address stays as written. Each round overwrites the size of the
      // last one, so one probe serves for the whole list.
      probe[i].as<x86::Mem>().setSize(size);
      if (!Validates(id, parts, probe)) continue;
      fitting[count++] = SizeKeyword(size);
      // The two flags tell which sizes were found, since a count of 2 alone would also match other
      // pairs, such as dword and qword.
      word |= size == 2;
      qword |= size == 8;
    }
    // If no size helps, a missing size is not what is wrong with this operand, so the next one
    // gets its turn.
    if (count == 0) continue;
    // push and pop take word or qword; qword is the one that keeps the stack as code expects.
    std::string choice = count == 2 && word && qword ? "qword (or word)" : Alternatives(fitting, count);
    Explain(state, parts, i, "the memory operand '" + OperandText(parts.operandAt[i]) +
                                 "' has no size; write " + choice + " before it");
    return true;
  }
  return false;
}

// Ascending order, which is also the order in which the message lists the sizes that fit. The
// high-byte type is left out, so ah to bh are not tried as replacements.
const RegType gpTypes[] = {RegType::kX86_GpbLo, RegType::kX86_Gpw, RegType::kX86_Gpd, RegType::kX86_Gpq};

std::string Bits(uint32_t bytes) { return std::to_string(bytes * 8) + "-bit"; }

// A general register whose size does not fit: the sizes that would, and the operand it differs from.
bool ExplainRegisterSize(ParseState& state, InstId id, const InstructionParts& parts) {
  // Runs from the last operand to the first, so of two registers that disagree the later one is
  // blamed: in `mov eax, rbx` the column goes to rbx. The test comes before the decrement, so n
  // starts at sourceCount - 1 and a count of 0 skips the loop.
  for (uint32_t n = parts.sourceCount; n-- > 0;) {
    const Operand_& operand = parts.operands[n];
    if (!operand.isReg() || !operand.as<x86::Reg>().isGp()) continue;
    uint32_t size = operand.as<x86::Reg>().size();
    Operand_ probe[6];
    for (uint32_t k = 0; k < parts.count; k++) probe[k] = parts.operands[k];
    std::string fitting[4];
    uint32_t fittingSizes[4];
    size_t count = 0;
    for (RegType type : gpTypes) {
      // The register number is kept and only the type changes, so ebx is tried as bl, bx and rbx.
      // What is tested is therefore the size, not the choice of register.
      probe[n] = x86::Reg::fromTypeAndId(type, operand.id());
      // A candidate of the size already written is skipped, because it could not show that the
      // size is at fault.
      if (probe[n].as<x86::Reg>().size() == size || !Validates(id, parts, probe)) continue;
      // The two arrays run in parallel: the numbers are compared with the other register's size
      // below, the words go into the message.
      fittingSizes[count] = probe[n].as<x86::Reg>().size();
      fitting[count] = Bits(fittingSizes[count]);
      count++;
    }
    if (count == 0) continue;
    std::string name = OperandText(parts.operandAt[n]);
    // The other general register of that size, if there is one, is what this one differs from.
    for (uint32_t j = 0; j < parts.sourceCount; j++) {
      const Operand_& other = parts.operands[j];
      if (j == n || !other.isReg() || !other.as<x86::Reg>().isGp()) continue;
      uint32_t otherSize = other.as<x86::Reg>().size();
      for (size_t k = 0; k < count; k++) {
        // The other register is named only when its size is one that would fit. For `mov eax, rbx`
        // 32-bit fits and eax has it, so the sizes are said to differ. For `movzx eax, rbx` only
        // 8-bit and 16-bit fit, eax is neither, and the message after the loop lists those two
        // instead.
        if (fittingSizes[k] != otherSize) continue;
        std::string first = Bits(otherSize) + " '" + OperandText(parts.operandAt[j]) + "'";
        std::string second = Bits(size) + " '" + name + "'";
        // The operands are named in the order they were written, whichever of them is blamed.
        Explain(state, parts, n, "operand sizes differ: " + (j < n ? first + " and " + second : second + " and " + first));
        return true;
      }
    }
    Explain(state, parts, n, "'" + name + "' is " + Bits(size) + "; this instruction takes " +
                                 Alternatives(fitting, count) + " here");
    return true;
  }
  return false;
}

// Asks whether a general register of some size can stand at `index`, trying al, ax, eax and rax in
// turn. It leaves the last one tried in the probe, so a caller has to overwrite that entry before
// using the probe again.
bool RegisterFits(InstId id, const InstructionParts& parts, Operand_* probe, uint32_t index) {
  for (RegType type : gpTypes) {
    probe[index] = x86::Reg::fromTypeAndId(type, 0);
    if (Validates(id, parts, probe)) return true;
  }
  return false;
}

// A name taken as a label where a register (a misspelled one) or a number belongs.
bool ExplainLabel(ParseState& state, InstId id, const InstructionParts& parts) {
  for (uint32_t i = 0; i < parts.sourceCount; i++) {
    if (!parts.operands[i].isLabel()) continue;
    Operand_ probe[6];
    for (uint32_t k = 0; k < parts.count; k++) probe[k] = parts.operands[k];
    std::string name = OperandText(parts.operandAt[i]);
    const LabelEntry* entry = state.code->labelEntry(parts.operands[i].id());
    // A label counts as defined only once it has been bound; a missing entry counts as undefined.
    bool defined = entry && entry->isBound();
    bool registerFits = RegisterFits(id, parts, probe, i);
    // Zero fits even the narrowest immediate, so this asks only whether a number can stand here,
    // not whether it is small enough. It also replaces the register that RegisterFits left behind.
    probe[i] = Imm(0);
    bool numberFits = Validates(id, parts, probe);
    // In `mov rax, foo` both a register and a number would fit, so the label's state decides. If
    // foo is not defined, it is taken for a misspelled register; if it is bound, the name is meant
    // as a label and the advice below about lea applies. Where no number fits, the register
    // message is used even for a bound label.
    if (registerFits && (!defined || !numberFits)) {
      Explain(state, parts, i, "'" + name + "' is no register, so it is taken as a label, which cannot stand here");
      return true;
    }
    if (numberFits) {
      Explain(state, parts, i, "the label '" + name + "' cannot stand for a number; to get its address, "
                               "lea a register with [" + name + "]");
      return true;
    }
  }
  return false;
}

// A number too big for its operand: point at it.
bool ExplainImmediate(ParseState& state, const InstructionParts& parts) {
  // No probing is needed: the error code already says that an immediate is at fault, so the first
  // one is pointed at.
  for (uint32_t i = 0; i < parts.sourceCount; i++) {
    if (!parts.operands[i].isImm()) continue;
    const char* at = parts.operandAt[i];
    const char* end = at;
    // OperandText would stop at a blank after the sign and return only `-` for `- 5`. Here the
    // sign, the blanks and the digits are stepped over one after the other, so the whole number is
    // quoted.
    if (*end == '-') end++;
    while (*end == ' ' || *end == '\t') end++;
    while (IsNameByte(uint8_t(*end))) end++;
    Explain(state, parts, i, "the number '" + std::string(at, size_t(end - at)) + "' does not fit this operand");
    return true;
  }
  return false;
}

// The first operand that `matches`, or -1.
template <typename Match>
int FirstOperand(const InstructionParts& parts, Match matches) {
  // Only operands below sourceCount are looked at, since the caller quotes the source text of the
  // one returned.
  for (uint32_t i = 0; i < parts.sourceCount; i++)
    if (matches(parts.operands[i])) return int(i);
  return -1;
}

// Compares the type and not the size, because ah and al are both one byte and only the type tells
// them apart.
bool IsRegister(const Operand_& operand, RegType type) {
  return operand.isReg() && operand.as<x86::Reg>().type() == type;
}

// Errors about one operand of a kind: the column goes to it, the detail says what is wrong.
void ExplainOperandKind(ParseState& state, InstId id, const InstructionParts& parts, Error error) {
  // Stays -1 for an error without a branch below, or when no operand matches; the failure then
  // keeps its position and text.
  int index = -1;
  // Each text assigned here begins with the closing quote, because the opening quote and the
  // operand are put in front of it at the end.
  std::string note;
  if (error == kErrorInvalidUseOfGpbHi || error == kErrorInvalidRexPrefix) {
    index = FirstOperand(parts, [](const Operand_& o) { return IsRegister(o, RegType::kX86_GpbHi); });
    note = "' cannot stand with what needs a REX prefix (spl-dil, r8-r15, a 64-bit operand); use al-dl";
  } else if (error == kErrorInvalidRegType) {
    index = FirstOperand(parts, [](const Operand_& o) { return IsRegister(o, RegType::kX86_Rip); });
    note = "' can only stand inside brackets, as in [rip+8]";
  } else if (error == kErrorInvalidPhysId) {
    index = FirstOperand(parts, [](const Operand_& o) {
      // These kinds have eight registers, numbered 0 to 7, so an id of 8 or more, as in k8, names
      // one that does not exist.
      return o.isReg() && o.id() >= 8 && (o.as<x86::Reg>().isSt() || o.as<x86::Reg>().isMm() || o.as<x86::Reg>().isKReg());
    });
    note = "' is past the last register of its kind (st7, mm7, k7)";
  } else if (error == kErrorInvalidAddress64Bit) {
    index = FirstOperand(parts, [](const Operand_& o) { return o.isMem(); });
    note = "': an address beyond 32 bits works only with mov to or from al, ax, eax or rax; load it into a "
           "register first";
  } else if (error == kErrorInvalidAddress || error == kErrorInvalidAddress64BitZeroExtension) {
    index = FirstOperand(parts, [](const Operand_& o) { return o.isMem(); });
    note = "' cannot be encoded here: its address is out of reach";
  } else if (error == kErrorInvalidDisplacement) {
    // A jump target may be written as a label or as a plain number, so either can be the operand
    // out of reach.
    index = FirstOperand(parts, [](const Operand_& o) { return o.isLabel() || o.isImm(); });
    // Only a jump given `short` (or that has no other form) has a short form to speak of.
    bool shortOnly = Support::test(parts.options, InstOptions::kShortForm) || id == x86::Inst::kIdLoop ||
                     id == x86::Inst::kIdLoope || id == x86::Inst::kIdLoopne || id == x86::Inst::kIdJecxz;
    note = shortOnly ? "' is out of reach of this jump's short form"
                     : "' is out of reach of this jump: its 32-bit displacement reaches 2 GiB around the code";
  }
  // The write mask travels as the extra register and is not among the operands, so it has its own
  // position. This has to come before the return below, as index is still -1 for this error.
  if (error == kErrorInvalidKMaskUse && parts.maskAt) {
    state.failure.at = parts.maskAt;
    state.failureNote = "k0 cannot be a write mask: 'k0'";
    return;
  }
  if (index < 0) return;
  // Appended, not "'" + text: g++ 12 at -O3 warns wrongly (-Wrestrict) on that insert.
  std::string text(1, '\'');
  text += OperandText(parts.operandAt[index]);
  Explain(state, parts, uint32_t(index), text + note);
}

const char preprocessorHint[] =
    "there is no preprocessor (%define, %macro): write the numbers, call repeated code; see \"What is "
    "not there\" in syntax.md";

// `word` must be in lower case, since SameWord lowers only the token's letters.
struct Hint {
  const char* word;
  const char* text;
};

// Words of NASM, FASM and GAS that this syntax does without, with what to write instead.
const Hint hints[] = {
    {"db", "'db' is written '.db' here (also .dw, .dd, .dq); see \"Data and alignment\" in syntax.md"},
    {"dw", "'dw' is written '.dw' here (also .db, .dd, .dq); see \"Data and alignment\" in syntax.md"},
    {"dd", "'dd' is written '.dd' here (also .db, .dw, .dq); see \"Data and alignment\" in syntax.md"},
    {"dq", "'dq' is written '.dq' here (also .db, .dw, .dd); see \"Data and alignment\" in syntax.md"},
    {".byte", "'.byte' is written '.db' here; see \"Data and alignment\" in syntax.md"},
    {".word", "'.word' is written '.dw' here; see \"Data and alignment\" in syntax.md"},
    {".short", "'.short' is written '.dw' here; see \"Data and alignment\" in syntax.md"},
    {".long", "'.long' is written '.dd' here; see \"Data and alignment\" in syntax.md"},
    {".int", "'.int' is written '.dd' here; see \"Data and alignment\" in syntax.md"},
    {".quad", "'.quad' is written '.dq' here; see \"Data and alignment\" in syntax.md"},
    {"align", "'align' is written '.align' here; see \"Data and alignment\" in syntax.md"},
    {".balign", "'.balign' is written '.align' here; see \"Data and alignment\" in syntax.md"},
    {"equ", "there are no constants ('equ'): write the number itself, with a comment; see \"What is not there\" in syntax.md"},
    {".equ", "there are no constants ('.equ'): write the number itself, with a comment; see \"What is not there\" in syntax.md"},
    {".set", "there are no constants ('.set'): write the number itself, with a comment; see \"What is not there\" in syntax.md"},
    {"times", "there is no 'times': write the items out, or loop at run time; see \"What is not there\" in syntax.md"},
    {"section", "there are no sections: the whole file is code at 0x34000; see \"What is not there\" in syntax.md"},
    {"segment", "there are no segments: the whole file is code at 0x34000; see \"What is not there\" in syntax.md"},
    {".section", "there are no sections: the whole file is code at 0x34000; see \"What is not there\" in syntax.md"},
    {".text", "there are no sections: the whole file is code at 0x34000; see \"What is not there\" in syntax.md"},
    {".data", "there are no sections: data goes between the code with .db; see \"What is not there\" in syntax.md"},
    {"global", "there is no 'global': the program is one file, entered at its first byte; see \"What is not there\" in syntax.md"},
    {".global", "there is no '.global': the program is one file, entered at its first byte; see \"What is not there\" in syntax.md"},
    {".globl", "there is no '.globl': the program is one file, entered at its first byte; see \"What is not there\" in syntax.md"},
    {"extern", "there is no 'extern': the program is one file; see \"What is not there\" in syntax.md"},
    {"bits", "there is no 'bits': the code is always 64-bit; see \"What is not there\" in syntax.md"},
    {"use64", "there is no 'use64': the code is always 64-bit; see \"What is not there\" in syntax.md"},
    {".code64", "there is no '.code64': the code is always 64-bit; see \"What is not there\" in syntax.md"},
    {".ascii", "there are no strings: write the codes with .db (.db 72, 73 for HI); see \"Data and alignment\" in syntax.md"},
    {".asciz", "there are no strings: write the codes and a 0 with .db (.db 72, 73, 0 for HI); see \"Data and alignment\" in syntax.md"},
    {".string", "there are no strings: write the codes and a 0 with .db (.db 72, 73, 0 for HI); see \"Data and alignment\" in syntax.md"},
    {".intel_syntax", "there is no '.intel_syntax': the syntax is always Intel without prefixes; see \"What is not there\" in syntax.md"},
    {"default", "there is no 'default rel': absolute addresses are already RIP-relative; see \"What is not there\" in syntax.md"},
    {"org", "there is no 'org': the code is always at 0x34000; see \"What is not there\" in syntax.md"},
    {".org", "there is no '.org': the code is always at 0x34000; see \"What is not there\" in syntax.md"},
    {"resb", "there is no 'resb': use the free area 0x32E00-0x33FFF, or zeros from .db; see \"What is not there\" in syntax.md"},
    {"resw", "there is no 'resw': use the free area 0x32E00-0x33FFF, or zeros from .dw; see \"What is not there\" in syntax.md"},
    {"resd", "there is no 'resd': use the free area 0x32E00-0x33FFF, or zeros from .dd; see \"What is not there\" in syntax.md"},
    {"resq", "there is no 'resq': use the free area 0x32E00-0x33FFF, or zeros from .dq; see \"What is not there\" in syntax.md"},
    {"incbin", "there is no 'incbin': write the bytes with .db; see \"What is not there\" in syntax.md"},
    {"include", "there is no 'include': the program is one file; see \"What is not there\" in syntax.md"},
};

// Letters in any case; other bytes as they are (an OR with 0x20 would make '_' of '.intel_syntax'
// into DEL).
bool SameWord(const Token& token, const char* word) {
  size_t size = std::char_traits<char>::length(word);
  // Equal length is required first, so `db` does not match a longer name such as `dbx`, and the
  // loop stays inside both texts.
  if (token.size != size) return false;
  for (size_t i = 0; i < size; i++) {
    char c = token.text[i];
    if (c >= 'A' && c <= 'Z') c = char(c | 0x20);
    if (c != word[i]) return false;
  }
  return true;
}

const char dollarHint[] =
    "there is no '$' for the current address: put a label on the line and use it (Here: jmp Here); "
    "see \"What is not there\" in syntax.md";
const char literalHint[] =
    "there are no character literals: write the code (65 for 'A'), text as .db 72, 73, 0; see "
    "\"Numbers\" in syntax.md";
const char parenthesisHint[] =
    "there are no parentheses: write the number itself, or an address in square brackets; see "
    "\"Numbers\" in syntax.md";
const char arithmeticHint[] =
    "there is no arithmetic outside brackets: write the result (16 for 4*4) or lea rax, [l+1]; see "
    "\"Numbers\" in syntax.md";

}  // namespace

void ExplainInstructionError(ParseState& state, InstId id, const InstructionParts& parts, Error error) {
  // This code already names the kind of operand, so it goes straight to its explainer.
  if (error == kErrorInvalidImmediate) {
    ExplainImmediate(state, parts);
    return;
  }
  // These four codes say that the combination is refused but not which operand is to blame, so
  // they are worked out by probing. The other codes point to a kind of operand, which
  // ExplainOperandKind looks up.
  if (error != kErrorInvalidInstruction && error != kErrorAmbiguousOperandSize &&
      error != kErrorOperandSizeMismatch && error != kErrorInvalidOperandSize) {
    ExplainOperandKind(state, id, parts, error);
    return;
  }
  // Each step changes one operand at a time and returns true once it has written a note, which
  // ends the search. If none of the three finds a change that is accepted, the general message
  // stays.
  if (ExplainMemorySize(state, id, parts)) return;
  if (ExplainRegisterSize(state, id, parts)) return;
  ExplainLabel(state, id, parts);
}

const char* OtherAssemblerHint(const Token& word) {
  // The empty word has to go first because its first byte is read next. An entry of more than 16
  // characters in the table would never be matched.
  if (word.size == 0 || word.size > 16) return nullptr;
  // One byte is enough here, so `%` alone and a longer word starting with it get the same hint.
  if (word.text[0] == '%') return preprocessorHint;
  for (const Hint& hint : hints)
    if (SameWord(word, hint.word)) return hint.text;
  return nullptr;
}

const char* OtherAssemblerTokenHint(const char* text, const Token& at) {
  // An empty token, as at the end of the source, gives 0, which matches none of the characters
  // below. The byte before it is still checked for `$`.
  char c = at.size ? at.text[0] : 0;
  // `$` before punctuation vanishes as the lexer reads it: `jmp $+2` fails at the `+`.
  if (c == '$' || (at.text > text && at.text[-1] == '$')) return dollarHint;
  if (c == '\'' || c == '"') return literalHint;
  if (c == '(') return parenthesisHint;
  // Comes after the `$` test, so that `jmp $+2`, which fails at the plus, gets the hint about `$`
  // and not the one about arithmetic.
  if (at.kind == TokenKind::Plus || at.kind == TokenKind::Minus || at.kind == TokenKind::Star ||
      c == '/')
    return arithmeticHint;
  return nullptr;
}
