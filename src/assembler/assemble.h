// Assembling guest source text into machine code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/code_span.h"

// Where and why the failing statement failed (for FILE:LINE:COLUMN diagnostics).
struct AssemblyDiagnostic {
  int line = 0;
  int column = 0;
  std::string detail;
};

// Assembles `text` (zero-terminated) for `base`, copies the code to `destination` (capacity bytes),
// sets `size`. Returns nullptr on success or the asmjit error name; on error `size` is unchanged
// and nothing is written to `destination`. `diagnostic`, `spans` and `labels` may be null;
// `labels` receives every bound label, in address order, for a listing.
const char* AssembleText(const char* text, uint64_t base, uint8_t* destination, size_t capacity,
                         uint64_t& size, AssemblyDiagnostic* diagnostic, std::vector<CodeSpan>* spans,
                         std::vector<CodeLabel>* labels = nullptr);

// The host's assembly into CodeArea at guestEntry; `size` in: capacity, out: code size.
// Keeps lastAssemblyDiagnostic, codeSpans and codeLabels up to date, and places the code as a
// debugger should see it, named after codeFileName.
const char* AssembleSource(const char* text, uint64_t& size);
extern AssemblyDiagnostic lastAssemblyDiagnostic;
extern std::vector<CodeSpan> codeSpans;  // of the code now in CodeArea
extern std::vector<CodeLabel> codeLabels;
extern std::string codeText;             // the source text of the code now in CodeArea
