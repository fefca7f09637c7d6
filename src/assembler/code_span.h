// Which statement made which code bytes: what the parser records and listings and reports read.
#pragma once
#include <cstdint>

// The code bytes [begin, end) that one source statement produced.
struct CodeSpan {
  uint32_t begin;
  uint32_t end;
  int line;
  int column;
};
