// zuno on Linux: its arguments, its standard streams and the recording, then ZUNO's start-up.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/window.h"
#include "loader/command_line.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "loader/program_trust.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "programs/notice_option.h"
#include "programs/zuno_start.h"
#include "record/capture_options.h"

static const char usageText[] =
    "Usage: zuno [--no-overlay] [--record FILE.gif] [--captures DIR] [--record-input FILE]\n"
    "            [--trust] [--] [FILE]\n"
    "Runs the x86-64 program in FILE in a window and reloads it on every save. Without FILE,\n"
    "the program is $XDG_DATA_HOME/zuno/kelp.s (usually ~/.local/share/zuno/kelp.s), created\n"
    "with an example program when it does not exist. See zuno(1).\n"
    "\n"
    "In the window, F8 saves a PNG of the picture and F9 starts and ends a GIF of every frame\n"
    "shown, as zuno-YYYYMMDD-HHMMSS.png or .gif in your pictures folder (xdg-user-dir\n"
    "PICTURES, else ~/Pictures); the program still gets both keys. Alt+Enter: fullscreen.\n"
    "\n"
    "  --record FILE.gif  record from the start into FILE.gif, as F9 before the first load\n"
    "                     (4 x 4 pixels per screen pixel, finished by F9 or when ZUNO ends)\n"
    "  --captures DIR     put the files of F8 and F9 into DIR instead\n"
    "  --record-input FILE\n"
    "                     write every event the program gets, each load and a checksum of\n"
    "                     every frame into FILE as the run goes: zuno-run --input FILE plays\n"
    "                     the run back to the same frames\n"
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
  CaptureOptions captures;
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
  if (int status = TakeCaptureOption(argc, argv, i, &options->captures)) return status;
  return ToolUsageError("zuno", std::string("unrecognized option '") + argument + "'");
}

int main(int argc, char** argv) {
  OpenMissingStandardStreams();  // before anything else is opened
  ChooseWindowNotices(&argc, argv);  // takes --no-overlay out of argv
  Options options;
  auto option = [&](int* i) { return TakeOption(argc, argv, i, &options); };
  if (int status = ParseToolArguments("zuno", argc, argv, option, &options.file, false); status >= 0)
    return status;
  if (options.file && !NameProgramFile(options.file)) return 2;
  setvbuf(stdout, nullptr, _IOLBF, 0);  // a pipe sees every log line as it is written
  IgnoreBrokenPipes();
  StartLogWriter();  // from here on a reader who stops reading never stops the window
  ApplyCaptureOptions(options.captures);
  MachineHooks hooks;
  AddWindowHooks(&hooks);
  AddLoaderHooks(&hooks);
  RunZuno(hooks, true);  // Ctrl+C in the terminal closes ZUNO as the window does: a GIF is finished
}
