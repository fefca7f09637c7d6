// The files a tool writes when its work is done, checked before the work starts, so that a wrong
// path costs nothing: each can be written, and no two name one file.
#pragma once
#include <cstddef>

struct ToolOutput {
  const char* option;  // as the message names it: "--png", "-o"
  const char* path;    // null: not asked for
  bool created;        // made empty by the check; removed again when the tool writes nothing
};

// True when every output can be written. Otherwise "TOOL: ..." on standard error says why, files
// the check made are removed again, and false.
bool CheckToolOutputs(const char* tool, ToolOutput* outputs, size_t count);

// Removes the files the check made, for a tool that ends without writing them.
void RemoveCreatedOutputs(ToolOutput* outputs, size_t count);
