// ScaleForDpi over the cases in dpi_scale_cases.txt.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "display/dpi_scale.h"

#include "case_lines.h"

// Each case line holds eight integers: the seven arguments of ScaleForDpi in call order, then the
// scale it must return. ReadCases parses the lines, and the test compares each result, printing
// the source line on a mismatch.
struct DpiCase {
  int scale, fromDpi, toDpi, workWidth, workHeight, frameWidth, frameHeight, expected;
  std::string line;
};

static std::vector<DpiCase> ReadCases() {
  std::vector<DpiCase> cases;
  for (const CaseLine& line : ReadCaseLines(DPI_SCALE_CASES_FILE)) {
    std::istringstream fields(line.text);
    DpiCase c;
    fields >> c.scale >> c.fromDpi >> c.toDpi >> c.workWidth >> c.workHeight >> c.frameWidth >>
        c.frameHeight >> c.expected;
    c.line = line.text;
    // A line without eight readable integers leaves the stream failed and is dropped without a
    // report.
    if (fields) cases.push_back(c);
  }
  return cases;
}

TEST(ScaleForDpi, FirstSizesAndMovesBetweenMonitors) {
  std::vector<DpiCase> cases = ReadCases();
  ASSERT_FALSE(cases.empty()) << "no cases in " << DPI_SCALE_CASES_FILE;
  for (const DpiCase& c : cases)
    EXPECT_EQ(ScaleForDpi(c.scale, c.fromDpi, c.toDpi, c.workWidth, c.workHeight, c.frameWidth, c.frameHeight),
              c.expected)
        << c.line;
}
