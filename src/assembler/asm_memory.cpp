// Memory operands: `[abs|rel terms]` with base, index*scale, displacement sums and a label.
#include "assembler/asm_memory.h"

#include "assembler/asm_registers.h"

using namespace asmjit;

namespace {

struct Address {
  x86::Reg base;
  x86::Reg index;
  uint32_t shift;
  bool hasBase;
  bool hasIndex;
  bool hasLabel;
  bool afterComma;  // past the comma of `[base, index]`: a lone register is the index there
  Label label;
  uint64_t displacement;
  x86::Mem::AddrType addrType;
};

bool IsAddressRegister(const x86::Reg& reg) {
  return reg.isGpq() || reg.isGpd() || reg.isRip() || reg.isXmm() || reg.isYmm() || reg.isZmm();
}

// Gather/scatter instructions are the ones with a vector-index (VSIB) operand in some form.
bool TakesVectorAddress(InstId id) {
  const x86::InstDB::InstInfo& info = x86::InstDB::infoById(id);
  for (const x86::InstDB::InstSignature* form = info.signatureData(); form != info.signatureEnd(); form++) {
    for (uint32_t i = 0; i < form->opCount(); i++)
      if (form->opSignature(i).hasVm()) return true;
  }
  return false;
}

Error BadAddress(ParseState& state, const Token& at, const char* what) {
  return Fail(state, kErrorInvalidAddress, at, what);
}

Error ParseScale(ParseState& state, uint32_t& shift) {
  Token scale = NextToken(state.lexer);
  if (scale.kind == TokenKind::Number && scale.overflow)
    return Fail(state, kErrorInvalidImmediate, scale, "number wider than 64 bits:");
  if (scale.kind == TokenKind::Number) {
    switch (NumberValue(state.lexer, scale)) {
      case 1: shift = 0; return kErrorOk;
      case 2: shift = 1; return kErrorOk;
      case 4: shift = 2; return kErrorOk;
      case 8: shift = 3; return kErrorOk;
      default: break;
    }
  }
  return Fail(state, kErrorInvalidAddressScale, scale, "scale must be 1, 2, 4 or 8, found");
}

Error AddRegister(ParseState& state, Address& address, const x86::Reg& reg, const Token& name, bool negative) {
  if (negative) return BadAddress(state, name, "register after '-':");
  // Refused once the statement has been read; until then it takes its place like any register.
  // A segment with its colon is wrong right here, as the colon is.
  if (!IsAddressRegister(reg)) {
    if (reg.isSReg() && PeekToken(state.lexer).kind == TokenKind::Colon)
      return BadAddress(state, name, "not an address register:");
    Defer(state, kErrorInvalidAddress, name, "not an address register:");
  }
  if (address.hasLabel) return BadAddress(state, name, "register after a label:");
  // Anywhere else asmjit would encode the general register with the same number.
  if (reg.isVec() && !TakesVectorAddress(state.instId))
    return BadAddress(state, name, "vector register outside a gather/scatter instruction:");
  if (PeekToken(state.lexer).kind == TokenKind::Star) {
    NextToken(state.lexer);
    if (address.hasIndex) return BadAddress(state, name, "second index register:");
    address.index = reg;
    address.hasIndex = true;
    return ParseScale(state, address.shift);
  }
  if (address.afterComma) {
    if (address.hasIndex) return BadAddress(state, name, "second index register:");
    address.index = reg;
    address.shift = 0;
    address.hasIndex = true;
  } else if (!address.hasBase) {
    address.base = reg;
    address.hasBase = true;
  } else if (!address.hasIndex) {
    address.index = reg;
    address.shift = 0;
    address.hasIndex = true;
  } else {
    return BadAddress(state, name, "third register:");
  }
  return kErrorOk;
}

Error AddTerm(ParseState& state, Address& address, const Token& term, bool negative) {
  if (term.kind == TokenKind::Number) {
    if (term.overflow) return Fail(state, kErrorInvalidImmediate, term, "number wider than 64 bits:");
    uint64_t value = NumberValue(state.lexer, term);
    address.displacement += negative ? 0 - value : value;
    if (PeekToken(state.lexer).kind == TokenKind::Star)
      return BadAddress(state, term, "the scale must follow the register:");
    return kErrorOk;
  }
  if (term.kind != TokenKind::Name) return BadAddress(state, term, "expected a register, number or label, found");
  WordInfo word = LookupWord(term);
  if (word.kind == WordKind::Register) return AddRegister(state, address, RegisterOf(word), term, negative);
  if (negative) return BadAddress(state, term, "label after '-':");
  if (address.hasLabel || address.hasBase || address.hasIndex || address.afterComma)
    return BadAddress(state, term, "a label must come first in the address:");
  // No size keyword can stand here, so one is a label name, defined before or after.
  if (Error error = ResolveLabel(state, term, address.label)) return error;
  NoteLabelUse(state, address.label, term.text);
  address.hasLabel = true;
  return kErrorOk;
}

// Reads the terms up to `]`; `token` is the first one after `[` (and after abs/rel). A run of
// signs may stand before each term; one comma may separate two terms like a `+`, and may also
// come first or among those signs (`[,rbx]`, `[rax+,rbx]`).
Error ParseTerms(ParseState& state, Address& address, Token token) {
  for (;;) {
    bool negative = false;
    for (;; token = NextToken(state.lexer)) {
      if (token.kind == TokenKind::Minus) negative = !negative;
      else if (token.kind == TokenKind::Comma && !address.afterComma) address.afterComma = true;
      else if (token.kind != TokenKind::Plus) break;
    }
    if (Error error = AddTerm(state, address, token, negative)) return error;
    token = NextToken(state.lexer);
    if (token.kind == TokenKind::RBracket) return kErrorOk;
    if (token.kind == TokenKind::Comma && !address.afterComma) {
      address.afterComma = true;
      token = NextToken(state.lexer);
    } else if (token.kind != TokenKind::Plus && token.kind != TokenKind::Minus) {
      return BadAddress(state, token, "expected '+', '-' or ']', found");
    }
  }
}

Error CheckDisplacement(ParseState& state, const Address& address, const Token& at) {
  int64_t displacement = int64_t(address.displacement);
  if (displacement >= INT32_MIN && displacement <= INT32_MAX) return kErrorOk;
  // A 32-bit base wraps at 2^32 (asmjit adds the 67 prefix); rip and a label take the 32-bit
  // pattern, a negative displacement.
  bool pattern32 = address.hasLabel || (address.hasBase && (address.base.isGpd() || address.base.isRip()));
  if (address.displacement <= UINT32_MAX) {
    if (pattern32) return kErrorOk;
    return Fail(state, kErrorInvalidAddress64BitZeroExtension, at, "displacement needs zero extension:");
  }
  return Fail(state, kErrorInvalidAddress64Bit, at, "displacement wider than 32 bits:");
}

Error BuildMemory(ParseState& state, Address& address, const Token& at, x86::Mem& out) {
  // Like a register no address takes, refused once the statement has been read.
  if (address.hasBase && address.base.isRip() && address.hasIndex)
    Defer(state, kErrorInvalidAddress, at, "rip with an index register:");
  if (address.hasIndex && address.index.isRip()) Defer(state, kErrorInvalidAddress, at, "rip as index:");
  if (address.hasBase && address.base.isVec()) {
    if (address.hasIndex) return BadAddress(state, at, "vector register with another register:");
    address.index = address.base;
    address.shift = 0;
    address.hasIndex = true;
    address.hasBase = false;
  }
  if (address.hasLabel || address.hasBase) {
    if (Error error = CheckDisplacement(state, address, at)) return error;
  }
  int32_t displacement = int32_t(uint32_t(address.displacement));
  if (address.hasLabel) {
    out = x86::Mem(address.label, displacement);
  } else if (address.hasBase && address.hasIndex) {
    out = x86::Mem(address.base, address.index, address.shift, displacement);
  } else if (address.hasBase) {
    out = x86::Mem(address.base, displacement);
  } else {
    if (address.hasIndex)
      out = x86::Mem(address.displacement, address.index, address.shift);
    else
      out = x86::Mem(address.displacement);
    out.setAddrType(address.addrType);
  }
  return kErrorOk;
}

}  // namespace

Error ParseMemory(ParseState& state, const Token& open, uint32_t size, uint32_t segmentId, x86::Mem& out) {
  Address address{};
  address.addrType = x86::Mem::AddrType::kDefault;
  Token token = NextToken(state.lexer);
  if (token.kind == TokenKind::Name && TokenIs(token, "abs")) {
    address.addrType = x86::Mem::AddrType::kAbs;
    token = NextToken(state.lexer);
  } else if (token.kind == TokenKind::Name && TokenIs(token, "rel")) {
    address.addrType = x86::Mem::AddrType::kRel;
    token = NextToken(state.lexer);
  }
  if (Error error = ParseTerms(state, address, token)) return error;
  if (Error error = BuildMemory(state, address, open, out)) return error;
  out.setSize(size);
  if (segmentId) out.setSegment(segmentId);
  return kErrorOk;
}
