// Instruction operands: registers, immediates, labels, memory, and AVX-512 `{...}` decorations.
#include "assembler/asm_memory.h"
#include "assembler/asm_registers.h"

using namespace asmjit;

namespace {

bool IsLineEnd(const Token& token) { return token.kind == TokenKind::LineEnd || token.kind == TokenKind::End; }

// Takes {z} and {k0} to {k7}, in either order, each kind at most once. The position is checked
// before the spelling, so {k9} is reported as misplaced after the second operand and as unknown
// after the first. Capital {Z} and {K1} come here too and are unknown on the first operand.
Error ParseMask(ParseState& state, InstructionParts& parts, const Token& word, int operandIndex) {
  bool zero = word.size == 1 && word.text[0] == 'z';
  bool mask = word.size == 2 && word.text[0] == 'k' && word.text[1] >= '0' && word.text[1] <= '7';
  if (operandIndex != 0) return Fail(state, kErrorInvalidOption, word, "mask only allowed on the first operand:");
  if (zero) {
    if (Support::test(parts.options, InstOptions::kX86_ZMask))
      return Fail(state, kErrorOptionAlreadyDefined, word, "given twice:");
    parts.options |= InstOptions::kX86_ZMask;
    return kErrorOk;
  }
  if (!mask) return Fail(state, kErrorInvalidOption, word, "unknown option:");
  if (parts.extraReg.isReg()) return Fail(state, kErrorOptionAlreadyDefined, word, "second mask:");
  // k0 is taken too: the validator refuses it once the whole statement has been read.
  parts.extraReg.init(x86::KReg(uint32_t(word.text[1] - '0')));
  parts.maskAt = word.text;
  return kErrorOk;
}

// The group applies to the last memory operand read, whichever operand it follows: in [rax],
// 1{1to16} it lands on [rax]. lastMemory is -1 until a memory operand has been read.
Error ParseBroadcast(ParseState& state, InstructionParts& parts, const Token& word, x86::Mem::Broadcast broadcast) {
  if (parts.lastMemory < 0) return Fail(state, kErrorInvalidBroadcast, word, "broadcast without a memory operand:");
  x86::Mem& memory = parts.operands[parts.lastMemory].as<x86::Mem>();
  if (memory.hasBroadcast()) return Fail(state, kErrorInvalidBroadcast, word, "second broadcast:");
  memory.setBroadcast(broadcast);
  return kErrorOk;
}

// A rounding mode implies sae, so one of each is no repeat.
Error ParseRounding(ParseState& state, InstructionParts& parts, const Token& word, InstOptions rounding) {
  InstOptions kind = Support::test(rounding, InstOptions::kX86_ER) ? InstOptions::kX86_ER : InstOptions::kX86_SAE;
  // Tested before the bits are merged, since the bits of two rounding modes together could select
  // a third. {rn-sae}{sae} passes, {rn-sae}{rd-sae} is refused.
  if (Support::test(parts.options, kind)) return Fail(state, kErrorOptionAlreadyDefined, word, "second rounding or sae:");
  parts.options |= rounding;
  return kErrorOk;
}

// {sae} or {rn-sae}..{rz-sae}: the option bits, or kNone for any other word.
InstOptions RoundingOption(const Token& word) {
  if (TokenIs(word, "sae")) return InstOptions::kX86_SAE;
  // The ER bit marks a rounding mode; ParseRounding and RefuseGroupAfterLoneGroup test it to tell
  // one from plain sae.
  if (TokenIs(word, "rn-sae")) return InstOptions::kX86_ER | InstOptions::kX86_RN_SAE;
  if (TokenIs(word, "rd-sae")) return InstOptions::kX86_ER | InstOptions::kX86_RD_SAE;
  if (TokenIs(word, "ru-sae")) return InstOptions::kX86_ER | InstOptions::kX86_RU_SAE;
  if (TokenIs(word, "rz-sae")) return InstOptions::kX86_ER | InstOptions::kX86_RZ_SAE;
  return InstOptions::kNone;
}

// After a `{` token: the word and the closing brace.
Error ReadBraceGroup(ParseState& state, Token& word) {
  // These words need the lexer's own brace reader: rn-sae holds a minus and 1to16 starts with a
  // digit, so neither is an ordinary name.
  word = ReadBraceWord(state.lexer);
  if (word.kind != TokenKind::Name) return Fail(state, kErrorInvalidState, word, "expected an option word in braces, found");
  Token close = NextToken(state.lexer);
  if (close.kind != TokenKind::RBrace) return Fail(state, kErrorInvalidState, close, "expected '}', found");
  return kErrorOk;
}

// A brace group in the place of an operand holds rounding or sae, nothing else.
Error ParseLoneBraceGroup(ParseState& state, InstructionParts& parts) {
  // Sets option bits only and takes no operand slot, so in zmm0, zmm1, zmm2, {rn-sae} the count
  // stays 3. Masks and broadcasts are refused here.
  Token word;
  if (Error error = ReadBraceGroup(state, word)) return error;
  InstOptions rounding = RoundingOption(word);
  if (rounding == InstOptions::kNone)
    return Fail(state, kErrorInvalidOption, word, "only {sae} or a rounding option can stand as an operand, found");
  return ParseRounding(state, parts, word, rounding);
}

// A lone group takes no group after it, but a second rounding mode there is a repeat first.
Error RefuseGroupAfterLoneGroup(ParseState& state, InstructionParts& parts, const Token& open) {
  // Every path returns an error; the group is read only to choose which. {rn-sae}{rd-sae} gives
  // the repeat error at the second word, {rn-sae}{k1} the error at the second brace, and a
  // malformed group its own error.
  InstOptions before = parts.options;
  Token word;
  if (Error error = ReadBraceGroup(state, word)) return error;
  InstOptions rounding = RoundingOption(word);
  if (Support::test(rounding, InstOptions::kX86_ER) && Support::test(before, InstOptions::kX86_ER))
    return Fail(state, kErrorOptionAlreadyDefined, word, "second rounding or sae:");
  return Fail(state, kErrorInvalidState, open, "a brace group standing as an operand takes no other group after it:");
}

// A brace group after an operand (`operandIndex`).
Error ParseDecoration(ParseState& state, InstructionParts& parts, int operandIndex) {
  Token word;
  if (Error error = ReadBraceGroup(state, word)) return error;
  InstOptions rounding = RoundingOption(word);
  // Rounding sets options for the whole instruction, so the operand it follows makes no
  // difference.
  if (rounding != InstOptions::kNone) return ParseRounding(state, parts, word, rounding);
  using B = x86::Mem::Broadcast;
  if (TokenIs(word, "1to2")) return ParseBroadcast(state, parts, word, B::k1To2);
  if (TokenIs(word, "1to4")) return ParseBroadcast(state, parts, word, B::k1To4);
  if (TokenIs(word, "1to8")) return ParseBroadcast(state, parts, word, B::k1To8);
  if (TokenIs(word, "1to16")) return ParseBroadcast(state, parts, word, B::k1To16);
  if (TokenIs(word, "1to32")) return ParseBroadcast(state, parts, word, B::k1To32);
  if (TokenIs(word, "1to64")) return ParseBroadcast(state, parts, word, B::k1To64);
  // Only the length and first letter are tested here, so that a near miss such as {k8} still gets
  // ParseMask's position check and messages.
  if ((word.size == 1 && (word.text[0] == 'z' || word.text[0] == 'Z')) ||
      (word.size == 2 && (word.text[0] == 'k' || word.text[0] == 'K')))
    return ParseMask(state, parts, word, operandIndex);
  return Fail(state, kErrorInvalidOption, word, "unknown option:");
}

// `byte [..]`, `dword ptr fs:[..]`: after the size keyword.
Error ParseSizedMemory(ParseState& state, uint32_t size, x86::Mem& out) {
  // ptr and the segment are optional, but the order is fixed: ptr, then the segment with its
  // colon, then the bracket.
  Token token = NextToken(state.lexer);
  if (token.kind == TokenKind::Name && TokenIs(token, "ptr")) token = NextToken(state.lexer);
  uint32_t segmentId = 0;
  x86::Reg reg;
  if (token.kind == TokenKind::Name && LookupRegister(token, reg) && reg.isSReg()) {
    Token colon = NextToken(state.lexer);
    if (colon.kind != TokenKind::Colon) return Fail(state, kErrorInvalidAddress, colon, "expected ':' after segment, found");
    segmentId = reg.id();
    token = NextToken(state.lexer);
  }
  if (token.kind != TokenKind::LBracket) return Fail(state, kErrorInvalidAddress, token, "expected '[' after the size, found");
  return ParseMemory(state, token, size, segmentId, out);
}

Error ParseNameOperand(ParseState& state, const Token& name, Operand_& out) {
  // Registers and size keywords are tried before labels, so a label with such a name cannot be
  // used as an operand.
  WordInfo word = LookupWord(name);
  if (word.kind == WordKind::Register) {
    x86::Reg reg = RegisterOf(word);
    // The colon is only peeked at, so that in mov ds, ax the token after the register is left for
    // ParseOperands.
    if (reg.isSReg() && PeekToken(state.lexer).kind == TokenKind::Colon) {
      NextToken(state.lexer);
      Token open = NextToken(state.lexer);
      if (open.kind != TokenKind::LBracket) return Fail(state, kErrorInvalidState, open, "expected '[' after the segment, found");
      return ParseMemory(state, open, 0, reg.id(), out.as<x86::Mem>());
    }
    out = reg;
    return kErrorOk;
  }
  if (word.kind == WordKind::Size) return ParseSizedMemory(state, word.value, out.as<x86::Mem>());
  Label label;
  // A name not seen before becomes a new label here, which lets a jump come before the label's
  // definition.
  if (Error error = ResolveLabel(state, name, label)) return error;
  NoteLabelUse(state, label, name.text);
  out = label;
  return kErrorOk;
}

Error ParseImmediate(ParseState& state, const Token& number, bool negative, Operand_& out) {
  if (number.kind != TokenKind::Number) return Fail(state, kErrorInvalidState, number, "expected a number after '-', found");
  if (number.overflow) return Fail(state, kErrorInvalidImmediate, number, "number wider than 64 bits:");
  uint64_t value = NumberValue(state.lexer, number);
  // The subtraction is unsigned and wraps, so negating cannot overflow: 5 becomes
  // 0xFFFFFFFFFFFFFFFB, read as -5. Without a minus, 0xFFFFFFFFFFFFFFFF is stored as -1.
  out = Imm(int64_t(negative ? 0 - value : value));
  return kErrorOk;
}

Error ParseOperand(ParseState& state, const Token& token, Operand_& out) {
  switch (token.kind) {
    case TokenKind::Name:
      return ParseNameOperand(state, token, out);
    case TokenKind::Number:
      return ParseImmediate(state, token, false, out);
    case TokenKind::Minus:
      return ParseImmediate(state, NextToken(state.lexer), true, out);
    case TokenKind::LBracket:
      return ParseMemory(state, token, 0, 0, out.as<x86::Mem>());
    default:
      return Fail(state, kErrorInvalidState, token, "expected an operand, found");
  }
}

// After a lone brace group: the comma or line end that follows it. A trailing comma there ends
// the operands as the line end does.
Error AfterLoneBraceGroup(ParseState& state, InstructionParts& parts, Token& token, bool& done) {
  token = NextToken(state.lexer);
  if (token.kind == TokenKind::LBrace) return RefuseGroupAfterLoneGroup(state, parts, token);
  done = IsLineEnd(token);
  if (done) return kErrorOk;
  if (token.kind != TokenKind::Comma) return Fail(state, kErrorInvalidState, token, "unexpected");
  // When done ends up false, token is the first token of the next operand, ready for the next
  // round of the loop in ParseOperands.
  token = NextToken(state.lexer);
  done = IsLineEnd(token);
  return kErrorOk;
}

}  // namespace

// parts must come in with count 0, lastMemory -1, and options, extraReg and labelAddress cleared,
// as they are only added to here. At the top of each round token starts an operand or a lone brace
// group. For zmm0{k1}{z}, zmm1, [rax]{1to16} the first two groups go to index 0, count ends at 3
// and lastMemory at 2, where the broadcast is set.
Error ParseOperands(ParseState& state, Token token, InstructionParts& parts) {
  if (IsLineEnd(token)) return kErrorOk;
  for (;;) {
    if (token.kind == TokenKind::LBrace) {
      bool done = false;
      if (Error error = ParseLoneBraceGroup(state, parts)) return error;
      if (Error error = AfterLoneBraceGroup(state, parts, token, done)) return error;
      if (done) return kErrorOk;
      continue;
    }
    // Keeps the index within the six slots. Lone groups are handled above, so {sae} may still
    // follow six operands.
    if (parts.count == 6) return Fail(state, kErrorInvalidInstruction, token, "more than 6 operands at");
    Operand_& operand = parts.operands[parts.count];
    parts.operandAt[parts.count] = token.text;
    if (Error error = ParseOperand(state, token, operand)) return error;
    // Recorded before the brace groups are read, since ParseBroadcast finds its operand through
    // lastMemory.
    if (operand.isMem()) {
      parts.lastMemory = int(parts.count);
      if (operand.as<x86::Mem>().hasBaseLabel()) parts.labelAddress = true;
    }
    int decorated = int(parts.count++);
    token = NextToken(state.lexer);
    while (token.kind == TokenKind::LBrace) {
      if (Error error = ParseDecoration(state, parts, decorated)) return error;
      token = NextToken(state.lexer);
    }
    if (IsLineEnd(token)) return kErrorOk;
    if (token.kind != TokenKind::Comma) return Fail(state, kErrorInvalidState, token, "unexpected");
    token = NextToken(state.lexer);
    // A trailing comma is an error after an ordinary operand, unlike after a lone brace group.
    if (IsLineEnd(token)) return Fail(state, kErrorInvalidState, token, "missing operand after ','");
  }
}
