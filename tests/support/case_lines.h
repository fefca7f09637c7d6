// Reading the table files that tests keep their cases in: one case a line, with empty lines and
// lines that start with '#' left out.
#pragma once
#include <string>
#include <vector>

struct CaseLine {
  int number;  // in the file, from 1
  std::string text;
};

// The case lines of the file at `path`: none when it cannot be read.
std::vector<CaseLine> ReadCaseLines(const std::string& path);

// `line` cut at each `separator`.
std::vector<std::string> SplitFields(const std::string& line, char separator);
