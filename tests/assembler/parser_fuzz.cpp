// libFuzzer target: any text through AssembleText must fail or succeed cleanly, writing nothing
// outside the destination and, on success, nothing past the code it reports.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assembler/assemble.h"

namespace {

constexpr size_t capacity = 8192;
constexpr size_t guard = 256;
constexpr uint8_t marker = 0xA5;

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The host reads at most 8191 bytes and cuts the text at a zero byte, as strlen does here.
  if (size > capacity - 1) size = capacity - 1;
  std::vector<char> text(data, data + size);
  text.push_back(0);

  static uint8_t area[guard + capacity + guard];
  memset(area, marker, sizeof area);
  uint8_t* destination = area + guard;
  uint64_t codeSize = capacity;
  AssemblyDiagnostic diagnostic;
  std::vector<CodeSpan> spans;
  const char* error = AssembleText(text.data(), 0x34000, destination, capacity, codeSize, &diagnostic, &spans);

  size_t written = error ? 0 : size_t(codeSize);
  Check(written <= capacity);
  for (size_t i = 0; i < guard; i++) Check(area[i] == marker);
  for (size_t i = guard + written; i < sizeof area; i++) Check(area[i] == marker);
  if (error) {
    Check(codeSize == capacity);
    Check(spans.empty());
    Check(diagnostic.line >= 0);
  } else {
    uint32_t previous = 0;
    for (const CodeSpan& span : spans) {
      Check(span.begin >= previous && span.begin < span.end && span.end <= codeSize);
      previous = span.end;
    }
  }
  return 0;
}
