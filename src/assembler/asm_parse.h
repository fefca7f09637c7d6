// State shared by the statement, operand and label parsers during one assembly.
#pragma once
#include <asmjit/x86.h>

#include <memory>
#include <string>
#include <vector>

#include "assembler/asm_tokens.h"
#include "assembler/code_span.h"

// Why the first failing statement failed: where, the error, and what was expected or found.
struct ParseFailure {
  asmjit::Error error;
  const char* at;         // source position the diagnostic points to
  const char* what;       // static text: what was expected or found
  const char* subject;    // optional text quoted after `what` (a token or a label name)
  uint32_t subjectSize;
  uint32_t labelId;       // the label concerned, or kInvalidId
};

// A memory operand whose base is a label not yet bound: its reach is checked when the label is.
struct PendingReach {
  uint32_t labelId;
  int64_t displacement;
  uint64_t end;          // the offset after the instruction, from which rip counts
  const char* statement;  // where the instruction starts
  const char* operand;    // where the operand starts
  uint32_t next;          // the next reach of the same label: its index + 1, or 0
};

struct ParseState {
  asmjit::CodeHolder* code;
  asmjit::x86::Assembler* assembler;
  Lexer lexer;
  const char* text;
  uint32_t currentGlobal;  // the last bound global label
  asmjit::InstId instId;   // the instruction whose operands are being read
  std::vector<CodeSpan>* spans;
  ParseFailure failure;
  // A fault of the instruction being read that is reported only once its statement has been
  // read to the end and the validator has had its say (an address register no address takes).
  ParseFailure deferred;
  std::string failureNote;  // a detail composed for the failure, in place of `what` and its subject
  std::vector<PendingReach> pendingReaches;
  // By label id, the first and last of its pending reaches (index + 1, 0 for none): a label's
  // definition looks at its own reaches only, not at every pending one.
  std::vector<uint32_t> firstPendingReach, lastPendingReach;
  std::vector<const char*> labelFirstUse;  // where each label id was first used, by id
  // Scratch of one assembly: the text with zero bytes after it, and the spans when the caller
  // wants none.
  std::unique_ptr<char[]> paddedText;
  std::vector<CodeSpan> ownSpans;
};

// The operands of one instruction as they are collected. Only the first `count` operands are
// ever set or read (Operand_ has no constructor, so nothing clears all six per instruction).
struct InstructionParts {
  asmjit::InstOptions options;
  asmjit::RegOnly extraReg;
  asmjit::Operand_ operands[6];
  uint32_t count;
  int lastMemory;  // index of the last memory operand, or -1
  bool labelAddress;  // some memory operand has a label base: its reach needs checking
  const char* operandAt[6];  // where each operand starts in the text
  uint32_t sourceCount;      // the operands written (an alias may add implicit ones)
  const char* maskAt;        // where the {kN} mask's word stands, or nullptr
};

// Records the failure (once) and returns `error`.
asmjit::Error Fail(ParseState& state, asmjit::Error error, const Token& at, const char* what);
// Records a failure for the end of the statement (the first one of the statement counts).
void Defer(ParseState& state, asmjit::Error error, const Token& at, const char* what);

// Parses every statement of the text.
asmjit::Error ParseStatements(ParseState& state);
// Parses the operands of an instruction, starting at `first` (the token after the mnemonic).
asmjit::Error ParseOperands(ParseState& state, Token first, InstructionParts& parts);

// The label a name refers to (created when new), with the local/global rules of the syntax.
asmjit::Error ResolveLabel(ParseState& state, const Token& name, asmjit::Label& out);
asmjit::Error DefineLabel(ParseState& state, const Token& name);
// After an instruction is emitted (it ends at `end`): each memory operand with a label base
// must reach its address from the instruction (rip-relative, within 2 GiB). A bound label is
// checked now, an unbound one when it is bound at `offset` (CheckPendingReach; with
// `refusedAnyway`, asmjit refused the binding: the first memory use of the label is named).
asmjit::Error CheckLabelReach(ParseState& state, const InstructionParts& parts, const Token& start, uint64_t end);
asmjit::Error CheckPendingReach(ParseState& state, uint32_t labelId, uint64_t offset, bool refusedAnyway = false);
// Before instruction `id` is emitted: a memory operand with a label base whose address lies
// 2 GiB or more behind the instruction is refused here, since asmjit's 32-bit arithmetic for
// its displacement would overflow on the way to the same refusal.
asmjit::Error CheckBoundLabelReach(ParseState& state, asmjit::InstId id, InstructionParts& parts, const Token& start);
// Marks a use of `label` at `at`, for the report of labels that are never defined.
void NoteLabelUse(ParseState& state, const asmjit::Label& label, const char* at);
// InvalidLabel for the first label used but never bound, else kErrorOk.
asmjit::Error CheckLabelsBound(ParseState& state);
// "g.x" for a local label, the plain name for a global one.
std::string LabelFullName(asmjit::CodeHolder& code, uint32_t labelId);
