/*
 * Turns `source => result` tables into cases and writes an assembly outcome in the same notation,
 * so a test can compare the two as plain strings. ReadCaseDirectory appends what ReadCaseFile
 * returns for each path, and ReadCaseFile sends only the part before the arrow through
 * DecodeEscapes. A line without an arrow or with a bad escape throws, which ends the whole read
 * instead of dropping one case.
 */
#include "case_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

std::string DecodeEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    // A backslash at the very end has nothing to escape and is kept as it stands.
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char e = text[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '{': {
        // \{N}c: the character c N times, for the long names of the length limits.
        size_t close = text.find('}', i);
        // The repeated character must follow the brace. In `\{3}a`, i is 1 and close is 3, so the
        // count is "3", text[4] is appended three times, and i ends on the 'a' for the loop to
        // step past.
        if (close == std::string::npos || close + 1 >= text.size()) throw std::runtime_error("bad \\{N} escape");
        out.append(std::stoul(text.substr(i + 1, close - i - 1)), text[close + 1]);
        i = close + 1;
        break;
      }
      case 'x':
        if (i + 2 >= text.size()) throw std::runtime_error("bad \\x escape");
        out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      default: throw std::runtime_error(std::string("unknown escape \\") + e);
    }
  }
  return out;
}

std::vector<AssemblerCase> ReadCaseFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<AssemblerCase> cases;
  std::string name = std::filesystem::path(path).filename().string();
  std::string text;
  for (int line = 1; std::getline(in, text); line++) {
    if (text.empty() || text[0] == '#') continue;
    size_t arrow = text.find(" => ");
    if (arrow == std::string::npos) throw std::runtime_error(name + ":" + std::to_string(line) + ": no ' => '");
    std::string expected = text.substr(arrow + 4);
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    // Decoding comes after the split, so a source that needs the arrow itself can write it as `
    // =\x3e `.
    cases.push_back({name, line, DecodeEscapes(text.substr(0, arrow)), expected});
  }
  return cases;
}

std::vector<AssemblerCase> ReadCaseDirectory(const std::string& directory) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
  // directory_iterator promises no order; sorting keeps the cases in the same sequence on every
  // run.
  std::sort(files.begin(), files.end());
  std::vector<AssemblerCase> cases;
  for (const std::string& file : files) {
    std::vector<AssemblerCase> more = ReadCaseFile(file);
    cases.insert(cases.end(), more.begin(), more.end());
  }
  return cases;
}

std::string FormatResult(const char* error, const unsigned char* code, size_t size) {
  if (error) return std::string("err = ") + error;
  static const char digits[] = "0123456789abcdef";
  std::string result = "size = " + std::to_string(size) + "; hex =";
  // Empty code gives "size = 0; hex =" with no trailing space, which matches because ReadCaseFile
  // strips trailing spaces from the expected text.
  if (size) result += ' ';
  for (size_t i = 0; i < size; i++) {
    result += digits[code[i] >> 4];
    result += digits[code[i] & 15];
  }
  return result;
}
