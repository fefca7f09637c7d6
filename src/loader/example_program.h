#pragma once
#include <cstddef>

// The program written into a program file that a first start has just created: it paints green
// under the mouse while a button is held. 443 bytes, 37 lines, LF line ends; the file gets no zero.
extern const char ExampleProgram[];
constexpr size_t ExampleProgramSize = 443;
