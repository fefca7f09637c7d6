// ScaleForDpi over the cases in dpi_scale_cases.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/dpi_scale.h"

struct DpiCase {
  int scale, fromDpi, toDpi, workWidth, workHeight, frameWidth, frameHeight, expected;
  std::string line;
};

static std::vector<DpiCase> ReadCases() {
  std::vector<DpiCase> cases;
  std::ifstream file(DPI_SCALE_CASES_FILE);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    DpiCase c;
    fields >> c.scale >> c.fromDpi >> c.toDpi >> c.workWidth >> c.workHeight >> c.frameWidth >>
        c.frameHeight >> c.expected;
    c.line = line;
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
