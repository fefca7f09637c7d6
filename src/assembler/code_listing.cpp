// The listing zuno-as prints: columns of line, address, bytes and source, then the labels.
#include "assembler/code_listing.h"

#include <cstdio>
#include <cstring>

namespace {

// Two hex digits per byte, so 8 bytes fill 16 columns.
constexpr int codeColumnWidth = 2 * ListingBytesPerRow;

// Keeps the columns aligned whatever is missing: a `line` of 0 leaves its 7 columns blank, and a
// `count` of 0 blanks address and bytes without reading `bytes`, which may then be null.
void AppendRowStart(std::string& out, int line, uint64_t address, const uint8_t* bytes, size_t count) {
  char start[32];
  if (line > 0) std::snprintf(start, sizeof start, "%5d  ", line);
  else std::snprintf(start, sizeof start, "%7s", "");
  out += start;
  if (count == 0) {
    // The 7 stands for five address digits and two spaces, as printed below.
    out.append(7 + codeColumnWidth, ' ');
    return;
  }
  std::snprintf(start, sizeof start, "%05llx  ", (unsigned long long)address);
  out += start;
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < count; i++) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  // A short row is padded to full width: 3 bytes give 6 digits and 10 spaces. `count` must not
  // exceed ListingBytesPerRow, or this unsigned subtraction wraps.
  out.append(size_t(codeColumnWidth) - 2 * count, ' ');
}

// The rows of code bytes [begin, end): the first with the line and its source, the rest below.
void AppendCodeRows(std::string& out, int line, const std::string& source, uint64_t base, const uint8_t* code,
                    uint32_t begin, uint32_t end) {
  // 20 bytes make rows of 8, 8 and 4; an empty range adds no row.
  for (uint32_t offset = begin; offset < end; offset += ListingBytesPerRow) {
    size_t count = std::min<size_t>(ListingBytesPerRow, end - offset);
    bool first = offset == begin;
    AppendRowStart(out, first ? line : 0, base + offset, code + offset, count);
    if (first && !source.empty()) out += "  " + source;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  }
}

}  // namespace

std::string FormatListing(const char* text, uint64_t base, const uint8_t* code, uint64_t size, size_t capacity,
                          const std::vector<CodeSpan>& spans, const std::vector<CodeLabel>& labels) {
  std::string out;
  size_t next = 0;    // the first span not listed yet
  uint32_t done = 0;  // code bytes listed so far
  // Code bytes that no statement produced (the address table of far jumps) after the last line.
  const std::string noLine = "(address table of far jumps and calls)";
  const char* at = text;
  for (int line = 1; *at; line++) {
    const char* end = std::strchr(at, '\n');
    if (!end) end = at + std::strlen(at);
    std::string source(at, size_t(end - at));
    if (!source.empty() && source.back() == '\r') source.pop_back();
    bool listed = false;
    // `next` only moves forward, so the spans must come in line order: one for an earlier line
    // would block all after it. Several spans may share a line, and only the first shows the
    // number and source.
    for (; next < spans.size() && spans[next].line == line; next++) {
      const CodeSpan& span = spans[next];
      // Bytes between the previous span and this one belong to no statement, so they get rows of
      // their own first.
      if (span.begin > done) AppendCodeRows(out, 0, noLine, base, code, done, span.begin);
      AppendCodeRows(out, listed ? 0 : line, listed ? std::string() : source, base, code, span.begin, span.end);
      done = span.end;
      listed = true;
    }
    if (!listed) {
      AppendRowStart(out, line, 0, nullptr, 0);
      out += "  " + source;
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
    }
    // Stepping past the terminating zero would read beyond the text. After a final line feed the
    // loop condition ends it instead, without an extra empty row.
    if (!*end) break;
    at = end + 1;
  }
  if (done < size) AppendCodeRows(out, 0, noLine, base, code, done, uint32_t(size));

  out += "\nlabels:\n";
  if (labels.empty()) out += "  (none)\n";
  for (const CodeLabel& label : labels) {
    char address[24];
    std::snprintf(address, sizeof address, "  %05llx  ", (unsigned long long)(base + label.offset));
    out += address + label.name + '\n';
  }
  char total[96];
  // The free count is unsigned, so `size` must not exceed `capacity`.
  std::snprintf(total, sizeof total, "code: %llu of %zu bytes, %llu free\n", (unsigned long long)size, capacity,
                (unsigned long long)(capacity - size));
  out += total;
  return out;
}
