// zuno-as's main file in a namespace, its main renamed: its ParseOptions for the options harness.
// The headers it includes are included first, so that only its own definitions land inside.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/code_listing.h"
#include "assembler/debug_object.h"
#include "loader/command_line.h"
#include "loader/load_steps.h"
#include "loader/program_text.h"
#include "loader/tool_outputs.h"
#include "machine/guest_map.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tool_options.h"

namespace zuno_as {
#define main Main
#include "programs/zuno_as_main.cpp"
#undef main
}  // namespace zuno_as

int ParseAsOptions(int argc, char** argv, AsOptions* parsed) {
  zuno_as::Options options;
  int status = zuno_as::ParseOptions(argc, argv, &options);
  *parsed = {options.quiet, options.hex, options.list, options.elf, options.listFile, options.codeFile, options.file};
  return status;
}
