/*
 * Checks a tool's output paths before its work and undoes the check's traces when it fails. Inputs
 * are compared first, then each output is probed, which may create it, and last the outputs are
 * compared with each other. The created flags in the caller's array record what has to be removed
 * again.
 */
#include "loader/tool_outputs.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/log_queue.h"

void RemoveCreatedOutputs(ToolOutput* outputs, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (outputs[i].created) RemoveFile(outputs[i].path);
    // Cleared so that a second call does not remove a file written since.
    outputs[i].created = false;
  }
}

static bool Refuse(ToolOutput* outputs, size_t count) {
  RemoveCreatedOutputs(outputs, count);
  return false;
}

bool NoOutputOverAnInput(const char* tool, const ToolOutput* outputs, size_t count, const ToolInput* inputs,
                         size_t inputCount) {
  for (size_t i = 0; i < count; i++) {
    for (size_t j = 0; j < inputCount; j++) {
      if (!outputs[i].path || !inputs[j].path || !SameFile(outputs[i].path, inputs[j].path)) continue;
      ErrorPrint("%s: %s %s is %s %s itself; give the output a file of its own\n", tool, outputs[i].option,
                 outputs[i].path, inputs[j].name, inputs[j].path);
      return false;
    }
  }
  return true;
}

bool CheckToolOutputs(const char* tool, ToolOutput* outputs, size_t count, const ToolInput* inputs,
                      size_t inputCount) {
  // Before anything is created or opened for writing: an output over an input would destroy it.
  if (!NoOutputOverAnInput(tool, outputs, count, inputs, inputCount)) return false;
  for (size_t i = 0; i < count; i++) {
    if (!outputs[i].path) continue;
    std::string error;
    OutputCheck check = ProbeOutputFile(outputs[i].path, &error);
    if (check == OutputRefused) {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, outputs[i].path, error.c_str());
      // Outputs probed earlier in this loop may have been created already, so they are removed
      // too.
      return Refuse(outputs, count);
    }
    outputs[i].created = check == OutputCreated;
  }
  for (size_t i = 0; i < count; i++) {
    // Starting after i compares each pair once: three outputs give 0-1, 0-2 and 1-2.
    for (size_t j = i + 1; j < count; j++) {
      if (!outputs[i].path || !outputs[j].path || !SameFile(outputs[i].path, outputs[j].path)) continue;
      std::fprintf(stderr, "%s: %s %s and %s %s are the same file; give each its own\n", tool,
                   outputs[i].option, outputs[i].path, outputs[j].option, outputs[j].path);
      return Refuse(outputs, count);
    }
  }
  return true;
}
