// zuno on Linux: its arguments, its standard streams and the recording, then ZUNO's start-up.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/window.h"
#include "loader/command_line.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "loader/program_trust.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "programs/zuno_start.h"
#include "record/screen_recording.h"

static const char usageText[] =
    "Usage: zuno [--no-overlay] [--record FILE.gif] [--trust] [--] [FILE]\n"
    "Runs the x86-64 program in FILE in a window and reloads it on every save. Without FILE,\n"
    "the program is $XDG_DATA_HOME/zuno/kelp.s (usually ~/.local/share/zuno/kelp.s), created\n"
    "with an example program when it does not exist. See zuno(1).\n"
    "\n"
    "  --record FILE.gif  also record every frame the program shows into an animated GIF\n"
    "                     (4 x 4 pixels per screen pixel, finished when the window closes)\n"
    "  --no-overlay       show load errors and faults on standard error only, not over the\n"
    "                     picture (also with ZUNO_NO_OVERLAY=1 in the environment)\n"
    "  --trust            run the program file even though other users can change it (or\n"
    "                     its folder), as on a FAT or network mount; ZUNO warns once\n"
    "  -h, --help         display this help and exit\n"
    "  --version          output version information and exit\n"
    "\n"
    "Exit status: 0 after the window was closed, 1 when it could not be made, 2 for usage\n"
    "errors and a FILE that cannot be read or that other users can change.\n";

struct Options {
  const char* record = nullptr;
  const char* file = nullptr;
};

static int PrintAndSucceed(const char* text) {
  std::fputs(text, stdout);
  return 0;
}

// One option; -1 to go on, else the status to exit with. A desktop launcher passes none.
static int TakeOption(int argc, char** argv, int* i, Options* options) {
  const char* argument = argv[*i];
  if (!std::strcmp(argument, "--help") || !std::strcmp(argument, "-h")) return PrintAndSucceed(usageText);
  if (!std::strcmp(argument, "--version")) return PrintAndSucceed("zuno (ZUNO) " ZUNO_VERSION "\n");
  if (!std::strcmp(argument, "--trust")) {
    programTrustForced = true;
    return -1;
  }
  if (!std::strncmp(argument, "--record=", 9)) {
    options->record = argument + 9;
  } else if (!std::strcmp(argument, "--record")) {
    if (*i + 1 >= argc) return ToolUsageError("zuno", "option '--record' needs a file name");
    options->record = argv[++*i];
  } else {
    return ToolUsageError("zuno", std::string("unrecognized option '") + argument + "'");
  }
  if (!*options->record) return ToolUsageError("zuno", "option '--record' needs a file name");
  return -1;
}

int main(int argc, char** argv) {
  ChooseWindowNotices(&argc, argv);  // takes --no-overlay out of argv
  Options options;
  auto option = [&](int* i) { return TakeOption(argc, argv, i, &options); };
  if (int status = ParseToolArguments("zuno", argc, argv, option, &options.file, false); status >= 0)
    return status;
  if (options.file && !NameProgramFile(options.file)) return 2;
  const char* recordPath = options.record;
  setvbuf(stdout, nullptr, _IOLBF, 0);  // a pipe sees every log line as it is written
  IgnoreBrokenPipes();
  StartLogWriter();  // from here on a reader who stops reading never stops the window
  std::string error;
  if (recordPath && !OpenScreenRecording(recordPath, &error)) {
    ErrorPrint("zuno: cannot record to %s: %s\n", recordPath, error.c_str());
    EndProcess(2);
  }
  MachineHooks hooks;
  AddWindowHooks(&hooks);
  AddLoaderHooks(&hooks);
  RecordBlits(&hooks);
  RunZuno(hooks, recordPath != nullptr);  // Ctrl+C in the terminal finishes a recording too
}
