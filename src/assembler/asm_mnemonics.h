// Mnemonic lookup with the syntax's aliases, and the rewrite of those aliases into asmjit's forms.
#pragma once
#include <asmjit/x86.h>

#include "assembler/asm_parse.h"

// The string-instruction family a mnemonic belongs to; decides the implicit operands.
enum class StringKind : uint8_t { None, Movs, Cmps, Lods, Scas, Stos, Ins, Outs };

struct Mnemonic {
  asmjit::InstId id;     // kIdNone when unknown
  StringKind kind;       // for movsb, stosq, ... and plain movs, stos, ...
  uint8_t elementSize;   // 1/2/4/8 from the suffix of an alias, else 0
  bool sseOrString;      // movsd/cmpsd: the string form only with no or two memory operands
};

Mnemonic LookupMnemonic(const Token& word);

// Turns an alias into the asmjit instruction and operands (implicit operands, sizes, the
// movsd/cmpsd choice) and removes segment overrides that equal the default (es: on rdi only
// for a suffixed string alias).
asmjit::Error RewriteAlias(ParseState& state, const Token& word, const Mnemonic& mnemonic,
                           asmjit::InstId& id, InstructionParts& parts);
void RemoveDefaultSegments(bool stringAlias, InstructionParts& parts);
