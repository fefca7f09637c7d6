// The files a tool writes when its work is done, checked before the work starts, so that a wrong
// path costs nothing: each can be written, and no two name one file.
#pragma once
#include <cstddef>

struct ToolOutput {
  const char* option;  // as the message names it: "--png", "-o"
  const char* path;    // null: not asked for
  bool created;        // made empty by the check; removed again when the tool writes nothing
};

// A file the tool reads: its outputs may not be it.
struct ToolInput {
  const char* name;  // as the message names it: "the program", "--input"
  const char* path;  // null: none
};

// True when every output can be written and none is the same file as another or as an input.
// Otherwise "TOOL: ..." on standard error says why, files the check made are removed again, and
// false.
bool CheckToolOutputs(const char* tool, ToolOutput* outputs, size_t count, const ToolInput* inputs = nullptr,
                      size_t inputCount = 0);

// Removes the files the check made, for a tool that ends without writing them.
void RemoveCreatedOutputs(ToolOutput* outputs, size_t count);

// The identity part of CheckToolOutputs alone: false, said on standard error, when an output is
// one of the inputs (by any name: links, case, relative paths).
bool NoOutputOverAnInput(const char* tool, const ToolOutput* outputs, size_t count, const ToolInput* inputs,
                         size_t inputCount);
