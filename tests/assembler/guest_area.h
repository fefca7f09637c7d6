// Guest memory for tests that assemble into CodeArea: 0x30000-0x37FFF mapped here, RWX.
#pragma once
#include <cstdint>
#include <string>

// Maps the region once per process; false if the address range is taken.
bool MapGuestArea();
// Fills CodeArea with `value`, as a marker that shows which bytes an assembly wrote.
void FillCodeArea(uint8_t value);
// Stores `text` and its terminating zero in SourceArea, as the loader does.
const char* PutSource(const std::string& text);
// The example program a first start writes: 37 lines, each ended by `lineEnd` (443 bytes with LF).
std::string ExampleProgramText(const char* lineEnd = "\n");
