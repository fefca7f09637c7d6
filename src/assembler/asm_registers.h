// Register names, size keywords and prefix words of the guest syntax.
#pragma once
#include <asmjit/x86.h>

#include "assembler/asm_tokens.h"

enum class WordKind : uint8_t { None, Register, Size, Prefix };

// What a name is, from one table probe: a register (type and id), a size keyword (value = bytes)
// or a prefix word (value = its InstOptions bits).
struct WordInfo {
  WordKind kind;
  asmjit::RegType type;
  uint8_t id;
  uint32_t value;
};

WordInfo LookupWord(const Token& name);
inline asmjit::x86::Reg RegisterOf(const WordInfo& word) { return asmjit::x86::Reg::fromTypeAndId(word.type, word.id); }

// Any case; also r0..r7 with b/w/d suffixes. Past-the-end ids (k8, st9) are returned as registers
// so that asmjit reports them.
bool LookupRegister(const Token& name, asmjit::x86::Reg& out);

// lock, rep, short, ...: the instruction option the word sets, or kNone.
asmjit::InstOptions LookupPrefixWord(const Token& name);
