// Where an assembly failed (line, column, detail) and which source line each code byte came from.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_file.h"
#include "assembler/assemble.h"

namespace {

struct Outcome {
  std::string error;
  AssemblyDiagnostic diagnostic;
  std::vector<CodeSpan> spans;
  uint64_t size = 0;
};

// Assembles `text` for address 0x34000 into a buffer of `capacity` bytes that is dropped on
// return; only the outcome is kept. The null that means success becomes an empty string, so tests
// can compare errors by value.
Outcome AssembleInto(const std::string& text, size_t capacity = 8192) {
  Outcome outcome;
  std::vector<uint8_t> code(capacity);
  const char* error = AssembleText(text.c_str(), 0x34000, code.data(), capacity, outcome.size,
                                   &outcome.diagnostic, &outcome.spans);
  outcome.error = error ? error : "";
  return outcome;
}

// One row of the table. `fileLine` is the row's place in diagnostics.txt and serves only to trace
// a failure, while `line` and `column` are the position expected inside the assembled text.
struct DiagnosticCase {
  int fileLine;
  std::string text;
  std::string error;
  int line;
  int column;
  std::string detailPart;  // must appear in the detail
};

// diagnostics.txt: SOURCE => NAME LINE:COLUMN DETAIL.
std::vector<DiagnosticCase> ReadDiagnosticCases() {
  // Throwing matters here: an empty list would let the test pass without checking a single row.
  std::ifstream in(ZUNO_ASM_DIAGNOSTICS);
  if (!in) throw std::runtime_error("cannot read " ZUNO_ASM_DIAGNOSTICS);
  std::vector<DiagnosticCase> cases;
  std::string text;
  for (int fileLine = 1; std::getline(in, text); fileLine++) {
    if (text.empty() || text[0] == '#') continue;
    size_t arrow = text.find(" => ");
    std::istringstream result(text.substr(arrow + 4));
    DiagnosticCase c{fileLine, DecodeEscapes(text.substr(0, arrow)), "", 0, 0, ""};
    char colon;
    // For "InvalidArgument 3:1 4 bytes" this reads the name, then 3, drops the colon into `colon`,
    // and reads 1; the rest of the row, "4 bytes", is the detail.
    result >> c.error >> c.line >> colon >> c.column;
    // A row without a detail leaves detailPart empty. Searching for an empty string succeeds at
    // position 0, so such a row checks only the error and the position.
    std::getline(result >> std::ws, c.detailPart);
    cases.push_back(c);
  }
  return cases;
}

TEST(AssemblyDiagnostic, PointsAtTheCauseAndSaysWhy) {
  for (const DiagnosticCase& c : ReadDiagnosticCases()) {
    // All rows share one test, so the trace is what tells which row a failed expectation belongs
    // to.
    SCOPED_TRACE("diagnostics.txt:" + std::to_string(c.fileLine) + ": " + c.text);
    Outcome outcome = AssembleInto(c.text);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.diagnostic.line, c.line);
    EXPECT_EQ(outcome.diagnostic.column, c.column);
    EXPECT_NE(outcome.diagnostic.detail.find(c.detailPart), std::string::npos) << outcome.diagnostic.detail;
  }
}

TEST(AssemblyDiagnostic, CodeTooLargeNamesTheStatementThatCrossedTheCapacity) {
  Outcome outcome = AssembleInto("nop\nnop\n.db 1, 2, 3\nnop\n", 4);
  EXPECT_EQ(outcome.error, "InvalidArgument");
  EXPECT_EQ(outcome.diagnostic.line, 3);
  EXPECT_NE(outcome.diagnostic.detail.find("4 bytes"), std::string::npos) << outcome.diagnostic.detail;
  EXPECT_TRUE(outcome.spans.empty()) << "spans of code that was not placed";
}

TEST(AssemblyDiagnostic, SuccessClearsIt) {
  // Both calls below share this one diagnostic. The assertion between them shows that the first
  // call filled it, without which the final checks would prove nothing.
  Outcome outcome;
  std::vector<uint8_t> code(16);
  AssembleText("bad", 0x34000, code.data(), code.size(), outcome.size, &outcome.diagnostic, nullptr);
  ASSERT_FALSE(outcome.diagnostic.detail.empty());
  EXPECT_EQ(AssembleText("nop", 0x34000, code.data(), code.size(), outcome.size, &outcome.diagnostic, nullptr),
            nullptr);
  EXPECT_EQ(outcome.diagnostic.line, 0);
  EXPECT_TRUE(outcome.diagnostic.detail.empty());
}

TEST(CodeSpans, MapEachStatementsBytesToItsLine) {
  Outcome outcome = AssembleInto("nop\n  mov eax, 1 ; five bytes\n\nl: ret\nm:\n.db 7, 8\n.align 4\n.align 4\nlock add dword [rax], 1");
  ASSERT_EQ(outcome.error, "");
  struct Expected {
    uint32_t begin, end;
    int line, column;
  };
  // Offsets count from the start of the code and `end` is exclusive. The mov after the nop covers
  // 1 to 6 at column 3, past its indent; for `l: ret` the column is that of ret, not of the label.
  // The first .align pads 9 to 12, the second has nothing to add and so no span, and the lock
  // prefix shares the span of its add, 12 to 16.
  const Expected expected[] = {{0, 1, 1, 1}, {1, 6, 2, 3}, {6, 7, 4, 4}, {7, 9, 6, 1}, {9, 12, 7, 1}, {12, 16, 9, 1}};
  // This has to stop the test on a mismatch, since the loop indexes spans by the expected count.
  ASSERT_EQ(outcome.spans.size(), std::size(expected)) << "an empty .align or label got a span";
  for (size_t i = 0; i < std::size(expected); i++) {
    EXPECT_EQ(outcome.spans[i].begin, expected[i].begin) << i;
    EXPECT_EQ(outcome.spans[i].end, expected[i].end) << i;
    EXPECT_EQ(outcome.spans[i].line, expected[i].line) << i;
    EXPECT_EQ(outcome.spans[i].column, expected[i].column) << i;
  }
}

}  // namespace
