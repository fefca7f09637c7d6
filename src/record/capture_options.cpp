/*
 * Turns the capture options on the command line into open recordings in two steps.
 * TakeCaptureOption is tried on one argument at a time and only fills CaptureOptions.
 * ApplyCaptureOptions then acts on the filled struct, comparing the paths before it starts either
 * recording.
 */
#include "record/capture_options.h"

#include <string>

#include "loader/command_line.h"
#include "loader/program_file.h"
#include "loader/tool_outputs.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "record/input_recording.h"
#include "record/window_captures.h"

int TakeCaptureOption(int argc, char** argv, int* i, CaptureOptions* options) {
  struct Named {
    const char* name;
    const char** value;
    const char* what;
  };
  // Each entry points at the field that receives its value, so the loop below needs no branch per
  // option.
  const Named named[] = {{"--record", &options->record, "a file name"},
                         {"--captures", &options->captures, "a folder"},
                         {"--record-input", &options->recordInput, "a file name"}};
  for (const Named& option : named) {
    // The whole name: --record is no --record-input.
    if (!TakeValueOption(option.name, argc, argv, i, option.value)) continue;
    // Null means no value came with the name; an empty one, as in --record=, is refused too.
    if (!*option.value || !**option.value)
      return ToolUsageError("zuno", std::string("option '") + option.name + "' needs " + option.what);
    return -1;
  }
  return 0;
}

void ApplyCaptureOptions(const CaptureOptions& options) {
  if (options.captures) ChooseCaptureFolder(options.captures);
  // A recording over the program file would destroy it.
  std::string program = ProgramFilePathToBe();
  ToolOutput outputs[] = {{"--record", options.record, false}, {"--record-input", options.recordInput, false}};
  ToolInput input = {"the program", program.empty() ? nullptr : program.c_str()};
  ToolInput inputs[] = {input, {"--record", options.record}};
  // Two calls, because --record is an output in the first and an input in the second: in a single
  // call it would clash with itself. The second keeps --record-input off the GIF's file.
  if (!NoOutputOverAnInput("zuno", outputs, 2, inputs, 1) || !NoOutputOverAnInput("zuno", outputs + 1, 1, inputs + 1, 1))
    EndProcess(2);
  std::string error;
  if (options.record && !RecordFromStart(options.record, &error)) {
    ErrorPrint("zuno: cannot record to %s: %s\n", options.record, error.c_str());
    EndProcess(2);
  }
  if (options.recordInput && !OpenInputRecording(options.recordInput, &error)) {
    ErrorPrint("zuno: cannot record the input to %s: %s\n", options.recordInput, error.c_str());
    EndProcess(2);
  }
}
