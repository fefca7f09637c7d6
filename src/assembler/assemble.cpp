// Assembling guest source text: parse into an asmjit assembler, flatten, copy out.
#include "assembler/assemble.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "assembler/asm_parse.h"
#include "assembler/code_placement.h"
#include "machine/guest_map.h"

using namespace asmjit;

AssemblyDiagnostic lastAssemblyDiagnostic;
std::vector<CodeSpan> codeSpans;
std::vector<CodeLabel> codeLabels;
std::string codeText;

namespace {

// The text is parsed from a copy with zero bytes after it, so that the tokenizer may read a few
// bytes past any token (a whole 8-byte word at a time) wherever the caller's text lies.
// (Not a vector: zeroing the whole copy before writing it was a percent of a load.)
const char* PadText(std::unique_ptr<char[]>& paddedText, const char* text, size_t size) {
  paddedText.reset(new char[size + kTextPadding]);
  memcpy(paddedText.get(), text, size);
  memset(paddedText.get() + size, 0, kTextPadding);
  return paddedText.get();
}

void LineAndColumn(const char* text, const char* at, int& line, int& column) {
  line = 1;
  const char* lineStart = text;
  for (const char* p = text; p < at; p++) {
    if (*p == '\n') {
      line++;
      lineStart = p + 1;
    }
  }
  column = int(at - lineStart) + 1;
}

// Bytes outside printable ASCII as \xNN, so that a diagnostic line stays one readable line.
std::string Printable(const char* text, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; i++) {
    uint8_t c = uint8_t(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// The rest of the statement's line from `at`, without a comment and trailing blanks.
std::string StatementText(const char* at) {
  const char* end = at;
  while (*end && *end != '\n' && *end != ';' && !(end[0] == '/' && end[1] == '/')) end++;
  while (end > at && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) end--;
  return Printable(at, size_t(end - at));
}

void Describe(CodeHolder& code, const char* text, const ParseFailure& failure, const std::string& note,
              AssemblyDiagnostic& out) {
  out.line = 0;
  out.column = 0;
  if (failure.at) LineAndColumn(text, failure.at, out.line, out.column);
  if (!note.empty()) {
    out.detail = note;
    return;
  }
  out.detail = failure.what ? failure.what : "";
  std::string subject;
  if (failure.labelId != Globals::kInvalidId) {
    subject = LabelFullName(code, failure.labelId);
  } else if (failure.what && strncmp(failure.what, "in ", 3) == 0) {
    subject = StatementText(failure.at);
  } else if (failure.subject) {
    subject = Printable(failure.subject, failure.subjectSize);
    if (failure.subjectSize == 0 || subject == "\\x0a") subject = "end of line";
  }
  if (!subject.empty()) out.detail += " '" + subject + "'";
}

// The statement whose code first crosses `capacity`, for the diagnostic of a copy that does not fit.
const char* StatementPastCapacity(const char* text, const std::vector<CodeSpan>& spans, size_t capacity) {
  for (const CodeSpan& span : spans) {
    if (span.end <= capacity) continue;
    const char* at = text;
    for (int line = 1; line < span.line && *at; at++)
      if (*at == '\n') line++;
    return at + span.column - 1;
  }
  return nullptr;
}

// The code is copied into a scratch buffer first, so that a destination is written only after
// every step succeeded, and then with no more than the new code's bytes.
Error CopyCode(CodeHolder& code, uint64_t base, uint8_t* destination, size_t capacity, uint64_t& size) {
  if (Error error = code.flatten()) return error;
  // A jmp/call beyond rel32 reach goes through an address-table entry that only relocation fills.
  if (code.hasAddressTable()) {
    if (Error error = code.relocateToBase(base)) return error;
  }
  size_t codeSize = code.codeSize();
  // Only the code's own bytes are zeroed: asmjit's copy writes no further.
  std::unique_ptr<uint8_t[]> scratchCode(new uint8_t[capacity]);
  memset(scratchCode.get(), 0, std::min(codeSize, capacity));
  // No code (a text of comments and labels): nothing to copy, and asmjit's copy would pass memcpy
  // a null buffer.
  if (codeSize == 0) {
    size = 0;
    return kErrorOk;
  }
  if (Error error = code.copyFlattenedData(scratchCode.get(), capacity, CopySectionFlags::kPadSectionBuffer))
    return error;
  if (codeSize > capacity) return kErrorInvalidArgument;
  memcpy(destination, scratchCode.get(), codeSize);
  size = codeSize;
  return kErrorOk;
}

// In address order, labels at one address in the order of their ids. Offsets and ids are sorted
// first and the names made after: moving the names about in a sort took a tenth of a load.
void CollectLabels(CodeHolder& code, std::vector<CodeLabel>& labels) {
  std::vector<std::pair<uint32_t, uint32_t>> order;  // offset, id
  order.reserve(code.labelCount());
  for (const LabelEntry* entry : code.labelEntries())
    if (entry->isBound()) order.push_back({uint32_t(code.labelOffsetFromBase(entry->id())), entry->id()});
  std::sort(order.begin(), order.end());
  labels.clear();
  labels.reserve(order.size());
  for (const auto& [offset, id] : order) labels.push_back({LabelFullName(code, id), offset, code.labelEntry(id)->hasParent()});
}

}  // namespace

const char* AssembleText(const char* source, uint64_t base, uint8_t* destination, size_t capacity, uint64_t& size,
                         AssemblyDiagnostic* diagnostic, std::vector<CodeSpan>* spans,
                         std::vector<CodeLabel>* labels) {
  ParseState state{};
  state.failure.labelId = Globals::kInvalidId;
  size_t textSize = strlen(source);
  const char* text = PadText(state.paddedText, source, textSize);
  std::vector<CodeSpan>& collected = spans ? *spans : state.ownSpans;
  collected.clear();

  CodeHolder code;
  Error error = code.init(Environment(Arch::kX64), base);
  x86::Assembler assembler;
  if (!error) error = code.attach(&assembler);
  if (!error) {
    // No validation inside the assembler: Emit validates each instruction itself, before the
    // checks that need a valid one, and a second pass of the validator was a fifth of a load.
    state.code = &code;
    state.assembler = &assembler;
    state.text = text;
    state.currentGlobal = Globals::kInvalidId;
    state.spans = &collected;
    StartLexer(state.lexer, text, textSize);
    error = ParseStatements(state);
    if (!error) error = CheckLabelsBound(state);
  }
  bool parsed = !error;
  if (!error) error = CopyCode(code, base, destination, capacity, size);
  if (labels) {
    if (error) labels->clear();
    else CollectLabels(code, *labels);
  }

  if (diagnostic) {
    if (!error) {
      *diagnostic = AssemblyDiagnostic();
    } else if (parsed) {
      ParseFailure failure{error, StatementPastCapacity(text, collected, capacity), "code does not fit in",
                           nullptr, 0, Globals::kInvalidId};
      Describe(code, text, failure, std::string(), *diagnostic);
      diagnostic->detail += ' ';
      diagnostic->detail += std::to_string(capacity);
      diagnostic->detail += " bytes";
    } else {
      Describe(code, text, state.failure, state.failureNote, *diagnostic);
    }
  }
  if (error) collected.clear();
  return error ? DebugUtils::errorAsString(error) : nullptr;
}

const char* AssembleSource(const char* text, uint64_t& size) {
  // Never more than CodeArea, whatever capacity the caller passes.
  size_t capacity = size_t(std::min<uint64_t>(size, CodeAreaSize));
  static uint8_t assembled[CodeAreaSize];  // placed only once the whole text assembled
  // Swapped with the placed program's on success: a load after the first grows no vector.
  static std::vector<CodeSpan> pendingSpans;
  static std::vector<CodeLabel> pendingLabels;
  const char* error = AssembleText(text, CodeArea, assembled, capacity, size, &lastAssemblyDiagnostic,
                                   &pendingSpans, &pendingLabels);
  if (!error) {
    codeSpans.swap(pendingSpans);
    codeLabels.swap(pendingLabels);
    codeText = text;  // SourceArea is the guest's to overwrite; fault reports quote this copy
    PlaceProgram({assembled, size, &codeSpans, &codeLabels, codeText.c_str(), CodeFileNameForDebugger()});
  }
  return error;
}
