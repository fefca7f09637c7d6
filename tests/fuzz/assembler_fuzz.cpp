// The assembler under libFuzzer: any text, as a load assembles it into CodeArea and as zuno-as
// assembles it into its own buffer for a listing. Both must agree on the result, the bytes, the
// spans and the diagnostic; nothing may be written outside the code; spans, labels and the
// diagnostic's position must lie inside the code and the text; the listing must show each line
// once and exactly the code's bytes.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/code_listing.h"
#include "fuzz_check.h"
#include "guest_area.h"
#include "loader/program_text.h"
#include "machine/guest_map.h"

namespace {

constexpr size_t guard = 256;
constexpr uint8_t marker = 0xA5;

struct Assembly {
  const char* error;
  uint64_t size;
  AssemblyDiagnostic diagnostic;
  std::vector<CodeSpan> spans;
  std::vector<CodeLabel> labels;
};

bool SameSpans(const std::vector<CodeSpan>& a, const std::vector<CodeSpan>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].begin != b[i].begin || a[i].end != b[i].end || a[i].line != b[i].line || a[i].column != b[i].column)
      return false;
  return true;
}

// zuno-as's path, into a buffer with guard bytes on both sides.
Assembly AssembleForListing(const char* text, uint8_t* area) {
  std::memset(area, marker, guard + CodeAreaSize + guard);
  Assembly result{};
  result.size = CodeAreaSize;
  result.error = AssembleText(text, CodeArea, area + guard, CodeAreaSize, result.size, &result.diagnostic,
                              &result.spans, &result.labels);
  size_t written = result.error ? 0 : size_t(result.size);
  FUZZ_CHECK(written <= CodeAreaSize);
  for (size_t i = 0; i < guard; i++) FUZZ_CHECK(area[i] == marker);
  for (size_t i = guard + written; i < guard + CodeAreaSize + guard; i++) FUZZ_CHECK(area[i] == marker);
  return result;
}

// A position (line from 1, column from 1, in bytes) inside the text: a column may stand on the
// line feed (or just past the text's end), where a missing operand is reported; the carriage
// return of a CR LF line counts as a byte of the line.
bool InsideText(const std::vector<std::string>& lines, int line, int column) {
  return line >= 1 && size_t(line) <= lines.size() && column >= 1 &&
         size_t(column) <= lines[size_t(line) - 1].size() + 1;
}

// The lines of `text` as the assembler counts columns: split at '\n' only.
std::vector<std::string> RawLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(text.substr(begin, end - begin));
  lines.push_back(text.substr(begin));
  return lines;
}

void CheckDescription(const Assembly& assembly, const std::vector<std::string>& lines) {
  if (assembly.error) {
    FUZZ_CHECK(assembly.size == CodeAreaSize);
    FUZZ_CHECK(assembly.spans.empty());
    FUZZ_CHECK(*assembly.error);
    FUZZ_CHECK(InsideText(lines, assembly.diagnostic.line, assembly.diagnostic.column));
    return;
  }
  uint32_t previous = 0;
  for (const CodeSpan& span : assembly.spans) {
    FUZZ_CHECK(span.begin >= previous && span.begin < span.end && span.end <= assembly.size);
    FUZZ_CHECK(InsideText(lines, span.line, span.column));
    previous = span.end;
  }
  uint32_t lastLabel = 0;
  for (const CodeLabel& label : assembly.labels) {
    FUZZ_CHECK(!label.name.empty());
    FUZZ_CHECK(label.offset >= lastLabel && label.offset <= assembly.size);
    lastLabel = label.offset;
  }
}

bool IsHex(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return !text.empty();
}

// The listing, read back: every numbered row in order, each line once, and the bytes of its code
// rows (address, then up to ListingBytesPerRow bytes) the code itself, in address order.
void CheckListing(const std::string& listing, const uint8_t* code, uint64_t size, size_t lineCount) {
  size_t end = listing.find("\nlabels:\n");
  FUZZ_CHECK(end != std::string::npos);
  std::string rows = listing.substr(0, end);
  std::vector<uint8_t> bytes;
  size_t numbered = 0;
  for (size_t at = 0; at < rows.size();) {
    size_t stop = rows.find('\n', at);
    if (stop == std::string::npos) stop = rows.size();
    std::string row = rows.substr(at, stop - at);
    at = stop + 1;
    FUZZ_CHECK(row.size() >= 5);  // trailing blanks are cut
    std::string number = row.substr(0, 5);
    if (number != "     ") FUZZ_CHECK(std::stoul(number) == ++numbered);
    std::string address = row.size() >= 12 ? row.substr(7, 5) : "";
    if (!IsHex(address)) continue;
    FUZZ_CHECK(std::stoull(address, nullptr, 16) == CodeArea + bytes.size());
    std::string hex = row.substr(14, 2 * ListingBytesPerRow);
    while (!hex.empty() && hex.back() == ' ') hex.pop_back();
    FUZZ_CHECK(IsHex(hex) && hex.size() % 2 == 0);
    for (size_t i = 0; i < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  FUZZ_CHECK(numbered == lineCount);
  FUZZ_CHECK(bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), code, size) == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool mapped = MapGuestArea();
  FUZZ_CHECK(mapped);
  // The host reads at most ProgramTextLimit bytes; the text ends at its first zero byte.
  if (size > ProgramTextLimit) size = ProgramTextLimit;
  const char* source = TextAfterByteOrderMark(PutSource(std::string(reinterpret_cast<const char*>(data), size)));
  std::string text = source;
  std::vector<std::string> lines = RawLines(text);
  size_t listedLines = text.empty() ? 0 : lines.size() - (text.back() == '\n');

  static uint8_t area[guard + CodeAreaSize + guard];
  Assembly listed = AssembleForListing(text.c_str(), area);
  CheckDescription(listed, lines);

  FillCodeArea(marker);
  uint64_t loadedSize = CodeAreaSize;
  const char* loadedError = AssembleSource(source, loadedSize);
  FUZZ_CHECK(!loadedError == !listed.error);
  if (listed.error) {
    FUZZ_CHECK(!std::strcmp(loadedError, listed.error));
    FUZZ_CHECK(lastAssemblyDiagnostic.line == listed.diagnostic.line);
    FUZZ_CHECK(lastAssemblyDiagnostic.column == listed.diagnostic.column);
    FUZZ_CHECK(lastAssemblyDiagnostic.detail == listed.diagnostic.detail);
    return 0;
  }
  const uint8_t* code = area + guard;
  FUZZ_CHECK(loadedSize == listed.size);
  FUZZ_CHECK(std::memcmp(GuestBytes(CodeArea), code, listed.size) == 0);
  for (uint64_t i = listed.size; i < CodeAreaSize; i++) FUZZ_CHECK(GuestBytes(CodeArea)[i] == marker);
  FUZZ_CHECK(SameSpans(codeSpans, listed.spans));
  FUZZ_CHECK(codeLabels.size() == listed.labels.size());
  std::string listing = FormatListing(text.c_str(), CodeArea, code, listed.size, CodeAreaSize, listed.spans, listed.labels);
  CheckListing(listing, code, listed.size, listedLines);
  return 0;
}
