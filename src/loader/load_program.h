#pragma once
#include <cstddef>
#include <cstdint>

// Reads the program file into SourceArea, prints the reload log, assembles into CodeArea and,
// on success, delivers EventLoad.
void LoadProgram();

// The source line (and column) of the statement whose code covers `offset` of CodeArea, from
// the last assembly into it; 0 when none does. What the fault report names.
int CodeLineAt(uint32_t offset, int* column);

// The text of source line `line` (from 1) of the program whose code is in CodeArea, cut to
// `capacity` - 1 bytes and zero-terminated; false when there is no such line. What the fault
// report quotes.
bool CodeLineText(int line, char* text, size_t capacity);
