// zuno-run's main file in a namespace, its main renamed: its ParseOptions for the options harness.
// The headers it includes are included first, so that only its own definitions land inside.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loader/command_line.h"
#include "loader/load_program.h"
#include "loader/load_steps.h"
#include "loader/program_text.h"
#include "loader/tool_outputs.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "record/headless_run.h"
#include "record/input_replay.h"
#include "record/input_script.h"
#include "record/picture_files.h"
#include "record/recorded_script.h"
#include "tool_options.h"

namespace zuno_run {
#define main Main
#include "programs/zuno_run_main.cpp"
#undef main
}  // namespace zuno_run

int ParseRunOptions(int argc, char** argv, RunOptions* parsed) {
  zuno_run::Options options;
  int status = zuno_run::ParseOptions(argc, argv, &options);
  *parsed = {options.ticks, zuno_run::MaxTicks, options.ticksGiven, options.scale, options.png,
             options.gif, options.input, options.file};
  return status;
}
