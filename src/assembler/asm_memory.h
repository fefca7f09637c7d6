// Parsing a bracketed memory operand.
#pragma once
#include "assembler/asm_parse.h"

// `open` is the `[` token; `size` 0 when no size keyword came first; `segmentId` 0 for none.
asmjit::Error ParseMemory(ParseState& state, const Token& open, uint32_t size, uint32_t segmentId,
                          asmjit::x86::Mem& out);
