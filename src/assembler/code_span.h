// Which statement made which code bytes, and where the labels are: what the parser records and
// listings, reports and debuggers read.
#pragma once
#include <cstdint>
#include <string>

// The code bytes [begin, end) that one source statement produced.
struct CodeSpan {
  uint32_t begin;
  uint32_t end;
  int line;
  int column;
};

// A label bound in the code: its full name ("g.x" for a local one) and its offset from the base.
struct CodeLabel {
  std::string name;
  uint32_t offset;
  bool local = false;  // under a global label
};
