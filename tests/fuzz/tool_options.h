// The option parsers of zuno-as and zuno-run, as the tools' own mains define them, reached from
// a harness: each tool's main file is compiled in a namespace of its own (tool_options_*.cpp), so
// that what is parsed is exactly what the tool parses.
#pragma once
#include <cstdint>

struct AsOptions {
  bool quiet, hex, list, elf;
  const char* listFile;
  const char* codeFile;
  const char* file;
};
// zuno-as's ParseOptions: -1 when the command line is good, else its exit status.
int ParseAsOptions(int argc, char** argv, AsOptions* options);

struct RunOptions {
  uint32_t ticks;
  uint32_t maxTicks;
  bool ticksGiven;
  int scale;
  const char* png;
  const char* gif;
  const char* input;
  const char* file;
};
int ParseRunOptions(int argc, char** argv, RunOptions* options);
