// An assembler's listing of a program: each source line with the address and bytes it produced.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/assemble.h"

constexpr int ListingBytesPerRow = 8;  // longer data goes on continuation rows

// One row per line of `text`: line number, the address (hex) and bytes (hex) of its code, the
// source; then every label with its address, and the code size against `capacity`. `code` holds
// the `size` bytes of a successful assembly at `base` with its `spans` and `labels`.
std::string FormatListing(const char* text, uint64_t base, const uint8_t* code, uint64_t size, size_t capacity,
                          const std::vector<CodeSpan>& spans, const std::vector<CodeLabel>& labels);
