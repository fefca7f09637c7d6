// Reading table files of assembler cases: one `source => result` per line.
#pragma once
#include <string>
#include <vector>

struct AssemblerCase {
  std::string file;    // file name without directory
  int line;
  std::string source;  // escapes already decoded
  std::string expected;  // "err = NAME" or "size = N; hex = ..."
};

// Source escapes: \n \r \t \\ \xNN, and \{N}c for the character c N times. Lines that are empty
// or start with '#' are skipped.
std::vector<AssemblerCase> ReadCaseFile(const std::string& path);
// Every *.txt file of `directory`, sorted by name.
std::vector<AssemblerCase> ReadCaseDirectory(const std::string& directory);
std::string DecodeEscapes(const std::string& text);
// The result in the table's notation for an assembly outcome.
std::string FormatResult(const char* error, const unsigned char* code, size_t size);
