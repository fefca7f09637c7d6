// LayoutScreen over the documented client sizes, read from layout_cases.txt.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "display/screen_layout.h"

#include "case_lines.h"

// Client sizes with their expected scale and view rectangle come from a text file, and
// LayoutScreen runs on each. It takes no arguments: the tests write the client size into the
// global screenLayout, call it, then read the results from the same struct.
struct LayoutCase {
  int clientWidth, clientHeight, scale, viewX, viewY, viewWidth, viewHeight;
};

static std::vector<LayoutCase> ReadCases() {
  std::vector<LayoutCase> cases;
  for (const CaseLine& line : ReadCaseLines(LAYOUT_CASES_FILE)) {
    std::istringstream fields(line.text);
    LayoutCase c;
    fields >> c.clientWidth >> c.clientHeight >> c.scale >> c.viewX >> c.viewY >> c.viewWidth >>
        c.viewHeight;
    if (fields) cases.push_back(c);
  }
  return cases;
}

TEST(LayoutScreen, DocumentedClientSizes) {
  std::vector<LayoutCase> cases = ReadCases();
  ASSERT_FALSE(cases.empty()) << "no cases in " << LAYOUT_CASES_FILE;
  for (const LayoutCase& c : cases) {
    // Clears the previous case's scale and view.
    screenLayout = {};
    screenLayout.clientWidth = c.clientWidth;
    screenLayout.clientHeight = c.clientHeight;
    LayoutScreen();
    SCOPED_TRACE(std::to_string(c.clientWidth) + " x " + std::to_string(c.clientHeight));
    EXPECT_EQ(screenLayout.scale, c.scale);
    EXPECT_EQ(screenLayout.viewX, c.viewX);
    EXPECT_EQ(screenLayout.viewY, c.viewY);
    EXPECT_EQ(screenLayout.viewWidth, c.viewWidth);
    EXPECT_EQ(screenLayout.viewHeight, c.viewHeight);
    EXPECT_EQ(screenLayout.clientWidth, c.clientWidth) << "the client size is input only";
  }
}

// A layout from an earlier, larger client must not leak into the next one.
TEST(LayoutScreen, ShrinkingStartsFromScaleOne) {
  screenLayout = {};
  screenLayout.clientWidth = 3840;
  screenLayout.clientHeight = 2160;
  LayoutScreen();
  screenLayout.clientWidth = 300;
  screenLayout.clientHeight = 200;
  LayoutScreen();
  // The picture is 128 x 72, and 300 / 128 and 200 / 72 both round down to 2. The view is then 256
  // x 144, centred at (300 - 256) / 2 = 22 and (200 - 144) / 2 = 28.
  EXPECT_EQ(screenLayout.scale, 2);
  EXPECT_EQ(screenLayout.viewWidth, 256);
  EXPECT_EQ(screenLayout.viewX, 22);
  EXPECT_EQ(screenLayout.viewY, 28);
}
