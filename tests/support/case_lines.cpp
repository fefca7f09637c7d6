/*
 * Reads case tables line by line for tests and cuts single lines into fields.
 */
#include "case_lines.h"

#include <fstream>
#include <sstream>

std::vector<CaseLine> ReadCaseLines(const std::string& path) {
  std::vector<CaseLine> lines;
  std::ifstream file(path);
  std::string text;
  for (int number = 1; std::getline(file, text); number++) {
    // The number also counts lines left out, so it matches the file.
    if (!text.empty() && text[0] != '#') lines.push_back({number, text});
  }
  return lines;
}

// Empty fields between separators are kept, but "a,b," gives two.
std::vector<std::string> SplitFields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream split(line);
  for (std::string field; std::getline(split, field, separator);) fields.push_back(field);
  return fields;
}
