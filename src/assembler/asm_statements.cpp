// Statements: label definitions, directives and instructions, one line at a time.
#include <cstring>

#include "assembler/asm_explain.h"
#include "assembler/asm_mnemonics.h"
#include "assembler/asm_registers.h"

using namespace asmjit;

namespace {

bool IsLineEnd(const Token& token) { return token.kind == TokenKind::LineEnd || token.kind == TokenKind::End; }

Error ExpectLineEnd(ParseState& state) {
  Token token = NextToken(state.lexer);
  if (IsLineEnd(token)) return kErrorOk;
  return Fail(state, kErrorInvalidState, token, "unexpected");
}

// Fails at `at`; a word that other assemblers know gets what to write here instead as its detail.
Error FailWithHint(ParseState& state, Error error, const Token& at, const char* what) {
  Fail(state, error, at, what);
  if (const char* hint = OtherAssemblerHint(at)) state.failureNote = hint;
  return error;
}

// An unknown first word; `name equ 5`, `name db 1` and the like are hinted at their second word.
Error UnknownMnemonic(ParseState& state, const Token& word) {
  Token next = PeekToken(state.lexer);
  if (!OtherAssemblerHint(word) && next.kind == TokenKind::Name && OtherAssemblerHint(next))
    return FailWithHint(state, kErrorInvalidInstruction, next, "unknown mnemonic");
  return FailWithHint(state, kErrorInvalidInstruction, word, "unknown mnemonic");
}

// Where a statement starts, for its code span.
struct StatementStart {
  int line;
  int column;
};

void AddSpan(ParseState& state, size_t begin, const StatementStart& start) {
  size_t end = state.assembler->offset();
  if (state.spans && end > begin) state.spans->push_back({uint32_t(begin), uint32_t(end), start.line, start.column});
}

// .db/.dw/.dd/.dq: plain non-negative numbers, stored little-endian. The bytes go out in chunks,
// which gives the same code as one embed of them all.
Error ParseData(ParseState& state, uint32_t itemSize) {
  uint8_t bytes[512];
  size_t count = 0;
  for (;;) {
    Token item = NextToken(state.lexer);
    if (item.kind != TokenKind::Number) return Fail(state, kErrorInvalidState, item, "expected a number, found");
    if (item.overflow) return Fail(state, kErrorInvalidImmediate, item, "number wider than 64 bits:");
    uint64_t value = NumberValue(state.lexer, item);
    if (itemSize < 8 && value >> (itemSize * 8))
      return Fail(state, kErrorInvalidImmediate, item, "too big for the item size:");
    if (count + itemSize > sizeof bytes) {
      if (Error error = state.assembler->embed(bytes, count)) return error;
      count = 0;
    }
    for (uint32_t i = 0; i < itemSize; i++) bytes[count++] = uint8_t(value >> (i * 8));
    Token next = NextToken(state.lexer);
    if (IsLineEnd(next)) break;
    if (next.kind != TokenKind::Comma) return Fail(state, kErrorInvalidState, next, "unexpected");
  }
  return state.assembler->embed(bytes, count);
}

// The value is checked in full before the line end is.
Error ParseAlign(ParseState& state) {
  Token number = NextToken(state.lexer);
  if (number.kind != TokenKind::Number) return Fail(state, kErrorInvalidState, number, "expected a number, found");
  if (number.overflow) return Fail(state, kErrorInvalidImmediate, number, "number wider than 64 bits:");
  uint64_t value = NumberValue(state.lexer, number);
  if (value > UINT32_MAX) return Fail(state, kErrorInvalidState, number, "alignment wider than 32 bits:");
  if (value == 0 || (value & (value - 1)) != 0)
    return Fail(state, kErrorInvalidState, number, "alignment must be a power of two:");
  if (value > Globals::kMaxAlignment) return Fail(state, kErrorInvalidArgument, number, "alignment above 64:");
  if (Error error = ExpectLineEnd(state)) return error;
  return state.assembler->align(AlignMode::kCode, uint32_t(value));
}

Error ParseDirective(ParseState& state, const Token& name, const StatementStart& start) {
  size_t begin = state.assembler->offset();
  Error error;
  if (TokenIs(name, ".db")) error = ParseData(state, 1);
  else if (TokenIs(name, ".dw")) error = ParseData(state, 2);
  else if (TokenIs(name, ".dd")) error = ParseData(state, 4);
  else if (TokenIs(name, ".dq")) error = ParseData(state, 8);
  else if (TokenIs(name, ".align")) error = ParseAlign(state);
  else return FailWithHint(state, kErrorInvalidDirective, name, "unknown directive");
  if (error) return Fail(state, error, name, "in directive");
  AddSpan(state, begin, start);
  return kErrorOk;
}

// Prefix words before the mnemonic; returns the mnemonic token in `word`.
Error ParsePrefixes(ParseState& state, Token& word, InstOptions& options) {
  for (;;) {
    InstOptions option = LookupPrefixWord(word);
    if (option == InstOptions::kNone) return kErrorOk;
    if (Support::test(options, option)) return Fail(state, kErrorOptionAlreadyDefined, word, "prefix given twice:");
    options |= option;
    Token next = NextToken(state.lexer);
    if (next.kind != TokenKind::Name) return Fail(state, kErrorInvalidInstruction, next, "expected a mnemonic after the prefix, found");
    word = next;
  }
}

// Rounding or sae with no operand at all on an instruction with broadcast forms makes asmjit's
// validator assert, which aborts the host, once the prefixes and the kind of rounding have passed
// its checks. This gives what the validator answers before that point, or InvalidEROrSAE where it
// would abort; kErrorOk where it is safe to ask the validator itself.
Error CheckRoundingWithoutOperands(InstId id, const InstructionParts& parts) {
  const InstOptions rounding = InstOptions::kX86_ER | InstOptions::kX86_SAE;
  if (parts.count != 0 || !Support::test(parts.options, rounding)) return kErrorOk;
  const x86::InstDB::CommonInfo& info = x86::InstDB::infoById(id).commonInfo();
  if (!info.isEvex() || !info.hasAvx512B()) return kErrorOk;
  bool supported = Support::test(parts.options, InstOptions::kX86_ER) ? info.hasAvx512ER() : info.hasAvx512SAE();
  if (!supported) return kErrorOk;
  BaseInst earlierChecks(id, parts.options & ~(rounding | InstOptions::kX86_RZ_SAE), parts.extraReg);
  Error error = InstAPI::validate(Arch::kX64, earlierChecks, parts.operands, 0);
  return error ? error : kErrorInvalidEROrSAE;
}

Error RefuseFarShort(ParseState& state, const InstructionParts& parts, const Token& start) {
  Fail(state, kErrorInvalidDisplacement, start, "in instruction");
  state.failure.at = parts.operandAt[0];
  state.failureNote = "a short jump cannot reach the address '" + OperandText(parts.operandAt[0]) + "'";
  return kErrorInvalidDisplacement;
}

// A deferred fault of the statement, reported where the validator accepts the instruction or
// refuses it for the same reason.
Error ReportDeferred(ParseState& state, Error validated) {
  if (state.deferred.error == kErrorOk || (validated && validated != state.deferred.error)) return kErrorOk;
  if (state.failure.error == kErrorOk) state.failure = state.deferred;
  return state.deferred.error;
}

Error Emit(ParseState& state, InstId id, InstructionParts& parts, const Token& start) {
  Error error = CheckRoundingWithoutOperands(id, parts);
  if (error) return Fail(state, error, start, "in instruction");
  BaseInst inst(id, parts.options, parts.extraReg);
  error = InstAPI::validate(Arch::kX64, inst, parts.operands, parts.count);
  if (Error deferred = ReportDeferred(state, error)) return deferred;
  if (!error) {
    if (Error refused = CheckBoundLabelReach(state, id, parts, start)) return refused;  // said why
    x86::Assembler& assembler = *state.assembler;
    assembler.setInstOptions(parts.options);
    if (parts.extraReg.isReg()) assembler.setExtraReg(parts.extraReg);
    uint64_t begin = assembler.offset();
    error = assembler.emitOpArray(id, parts.operands, parts.count);
    if (!error) error = CheckLabelReach(state, parts, start, assembler.offset());
    // A far form (through an address table) is what asmjit falls back to for an address beyond
    // 32 bits: `short` cannot be kept there.
    if (!error && Support::test(parts.options, InstOptions::kShortForm) && assembler.offset() - begin > 4)
      return RefuseFarShort(state, parts, start);
  }
  if (error) {
    Fail(state, error, start, "in instruction");
    ExplainInstructionError(state, id, parts, error);
    return error;
  }
  return kErrorOk;
}

Error ParseInstruction(ParseState& state, Token word, const StatementStart& statement) {
  Token start = word;
  size_t begin = state.assembler->offset();
  InstructionParts parts;
  parts.options = InstOptions::kNone;
  parts.extraReg.reset();
  parts.count = 0;
  parts.lastMemory = -1;
  parts.labelAddress = false;
  parts.maskAt = nullptr;
  state.deferred.error = kErrorOk;
  // No prefix word is also a mnemonic, so the common case, a plain mnemonic, takes one lookup.
  Mnemonic mnemonic = LookupMnemonic(word);
  if (mnemonic.id == x86::Inst::kIdNone) {
    if (Error error = ParsePrefixes(state, word, parts.options)) return error;
    mnemonic = LookupMnemonic(word);
  }
  if (mnemonic.id == x86::Inst::kIdNone) return UnknownMnemonic(state, word);
  Token token = NextToken(state.lexer);
  // `short` after the mnemonic is the same option as before it, not a second one.
  if (token.kind == TokenKind::Name && TokenIs(token, "short")) {
    parts.options |= InstOptions::kShortForm;
    token = NextToken(state.lexer);
  }
  state.instId = mnemonic.id;
  if (Error error = ParseOperands(state, token, parts)) return error;
  parts.sourceCount = parts.count;
  InstId id;
  if (Error error = RewriteAlias(state, word, mnemonic, id, parts)) return error;
  // Only the suffixed string aliases lose `es:` on rdi; `stos es:[rdi], eax` and SSE movsd keep it.
  RemoveDefaultSegments(mnemonic.elementSize != 0 && id == mnemonic.id, parts);
  if (Error error = Emit(state, id, parts, start)) return error;
  AddSpan(state, begin, statement);
  return kErrorOk;
}

// One statement starting at `first`; a label definition leaves the rest of the line to the caller.
Error ParseStatement(ParseState& state, const Token& first, const StatementStart& start) {
  if (first.kind != TokenKind::Name) {
    // NASM's [bits 64] and [org ...] are its directives in brackets.
    Token next = PeekToken(state.lexer);
    if (first.kind == TokenKind::LBracket && next.kind == TokenKind::Name && OtherAssemblerHint(next))
      return FailWithHint(state, kErrorInvalidState, next, "a statement cannot start with");
    return FailWithHint(state, kErrorInvalidState, first, "a statement cannot start with");
  }
  if (PeekToken(state.lexer).kind == TokenKind::Colon) {
    NextToken(state.lexer);
    return DefineLabel(state, first);
  }
  if (first.text[0] == '.') return ParseDirective(state, first, start);
  return ParseInstruction(state, first, start);
}

}  // namespace

Error ParseStatements(ParseState& state) {
  // The start of the line of the last statement: found once a line, not once a statement (a
  // line of many labels would take time of the square of their number).
  int line = 0;
  const char* lineStart = state.text;
  for (;;) {
    Token token = NextToken(state.lexer);
    if (token.kind == TokenKind::End) return kErrorOk;
    if (token.kind == TokenKind::LineEnd) continue;
    if (state.lexer.tokenLine != line) {
      line = state.lexer.tokenLine;
      lineStart = token.text;
      while (lineStart > state.text && lineStart[-1] != '\n') lineStart--;
    }
    StatementStart start = {state.lexer.tokenLine, int(token.text - lineStart) + 1};
    if (Error error = ParseStatement(state, token, start)) return error;
  }
}

void Defer(ParseState& state, Error error, const Token& at, const char* what) {
  if (state.deferred.error == kErrorOk) state.deferred = {error, at.text, what, at.text, at.size, Globals::kInvalidId};
}

Error Fail(ParseState& state, Error error, const Token& at, const char* what) {
  if (state.failure.error == kErrorOk) {
    // A malformed number or a stray byte says so, whatever was expected in its place.
    if (at.kind == TokenKind::Invalid) what = at.text[0] >= '0' && at.text[0] <= '9' ? "malformed number" : "invalid character";
    state.failure = {error, at.text, what, at.text, at.size, Globals::kInvalidId};
    if (error == kErrorInvalidState && state.failureNote.empty())
      if (const char* hint = OtherAssemblerTokenHint(state.text, at)) state.failureNote = hint;
  }
  return error;
}
