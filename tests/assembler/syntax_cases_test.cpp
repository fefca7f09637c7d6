// Every table case under cases/: the source assembled for 0x34000 gives the listed result.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "case_file.h"
#include "assembler/assemble.h"

namespace {

// Called while googletest registers the parameterized tests, so the tables are read before a test
// body runs.
std::vector<AssemblerCase> AllCases() { return ReadCaseDirectory(ZUNO_ASM_CASES_DIR); }

class SyntaxCase : public testing::TestWithParam<AssemblerCase> {};

TEST_P(SyntaxCase, GivesListedResult) {
  const AssemblerCase& c = GetParam();
  std::vector<uint8_t> code(8192, 0);
  uint64_t size = 8192;
  const char* error = AssembleText(c.source.c_str(), 0x34000, code.data(), code.size(), size, nullptr, nullptr);
  // After an error `size` is no code length, so 0 is passed; FormatResult then returns the error
  // name without reading the bytes.
  EXPECT_EQ(FormatResult(error, code.data(), error ? 0 : size), c.expected)
      << c.file << ":" << c.line << ": " << testing::PrintToString(c.source);
}

std::string CaseName(const testing::TestParamInfo<AssemblerCase>& info) {
  std::string name = info.param.file.substr(0, info.param.file.find('.')) + "_" + std::to_string(info.param.line);
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SyntaxCase, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
