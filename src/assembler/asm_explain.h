// Diagnostics that say why: what to change in an instruction the validator refused, and hints
// for the habits of other assemblers.
#pragma once
#include "assembler/asm_parse.h"

// After `error` for instruction `id`: a detail naming the operand at fault (sizes that differ, the
// size a memory operand needs, a label where a number or register belongs) with the failure's
// position moved to that operand. Leaves the failure as it is when nothing better can be said.
void ExplainInstructionError(ParseState& state, asmjit::InstId id, const InstructionParts& parts,
                             asmjit::Error error);

// What to write instead of a word that other assemblers know (db, equ, section, %define, .byte,
// ...), or nullptr. `word` is a name, or the `%` that starts a preprocessor line.
const char* OtherAssemblerHint(const Token& word);

// What to write instead of a token that another assembler's habit put where it fails: `$` for the
// current address (also where it vanished before punctuation), a character or string literal,
// a parenthesis, arithmetic after an operand outside brackets; or nullptr. `text` is the start of
// the whole source, for the byte before `at`.
const char* OtherAssemblerTokenHint(const char* text, const Token& at);

// The operand's text as written from `at`: a name, a bracket up to its `]`, or (a number with its
// sign, say) the text up to the next separator.
std::string OperandText(const char* at);
