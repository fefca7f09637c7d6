// zuno on Windows: its arguments and its console streams, then ZUNO's start-up.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "display/window.h"
#include "loader/command_line.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "loader/program_trust.h"
#include "platform/log_queue.h"
#include "platform/standard_streams.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/windows/console_win32.h"
#include "platform/windows/system_library_win32.h"
#include "programs/notice_option.h"
#include "programs/zuno_start.h"
#include "record/capture_options.h"

static const char usageText[] =
    "Usage: zuno [--no-overlay] [--record FILE.gif] [--captures DIR] [--record-input FILE]\n"
    "            [--trust] [--] [FILE]\n"
    "Runs the x86-64 program in FILE in a window and reloads it on every save. Without FILE,\n"
    "the program is %APPDATA%\\zuno\\kelp.s, created with an example program when it does\n"
    "not exist.\n"
    "\n"
    "In the window, F8 saves a PNG of the picture and F9 starts and ends a GIF of every frame\n"
    "shown, as zuno-YYYYMMDD-HHMMSS.png or .gif in your Pictures folder; the program still\n"
    "gets both keys. Alt+Enter: fullscreen.\n"
    "\n"
    "  --record FILE.gif  record from the start into FILE.gif, as F9 before the first load\n"
    "                     (4 x 4 pixels per screen pixel, finished by F9 or when ZUNO ends)\n"
    "  --captures DIR     put the files of F8 and F9 into DIR instead\n"
    "  --record-input FILE\n"
    "                     write every event the program gets, each load and a checksum of\n"
    "                     every frame into FILE as the run goes: zuno-run --input FILE plays\n"
    "                     the run back to the same frames\n"
    "  --no-overlay       show load errors and faults in the log only, not over the picture\n"
    "                     (also with ZUNO_NO_OVERLAY=1 in the environment)\n"
    "  --trust            run the program file even though other users can change it (or\n"
    "                     its folder), as on a FAT or network drive; ZUNO warns once\n"
    "  -h, --help         display this help and exit\n"
    "  --version          output version information and exit\n"
    "\n"
    "Exit status: 0 after the window was closed, 1 when it could not be made, 2 for usage\n"
    "errors and a FILE that cannot be read or that other users can change.\n";

// A program of the windows subsystem that a console started has no standard streams of its own
// unless they were redirected: inherited handles (a pipe, a file) are kept, and otherwise the
// lines go to the console of the parent, where there is one.
static void ConnectStandardStreams() {
  bool outMissing = !GetStdHandle(STD_OUTPUT_HANDLE) || GetStdHandle(STD_OUTPUT_HANDLE) == INVALID_HANDLE_VALUE;
  bool errMissing = !GetStdHandle(STD_ERROR_HANDLE) || GetStdHandle(STD_ERROR_HANDLE) == INVALID_HANDLE_VALUE;
  if ((outMissing || errMissing) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (outMissing && !OpenConsoleStream(stdout)) return;
    if (errMissing && !OpenConsoleStream(stderr)) return;
  }
  // The same bytes as on Linux: line feeds, not carriage return and line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

static int PrintAndSucceed(const char* text) {
  std::fputs(text, stdout);
  return 0;
}

// One option; -1 to go on, else the status to exit with.
static int TakeOption(int argc, char** argv, int* i, CaptureOptions* captures) {
  if (!std::strcmp(argv[*i], "--help") || !std::strcmp(argv[*i], "-h")) return PrintAndSucceed(usageText);
  if (!std::strcmp(argv[*i], "--version")) return PrintAndSucceed("zuno (ZUNO) " ZUNO_VERSION "\n");
  if (!std::strcmp(argv[*i], "--trust")) {
    programTrustForced = true;
    return -1;
  }
  if (int status = TakeCaptureOption(argc, argv, i, captures)) return status;
  return ToolUsageError("zuno", std::string("unrecognized option '") + argv[*i] + "'");
}

// The command line in UTF-8, as every path on this side is: the ANSI one loses what the
// system's code page cannot write.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SearchSystemFolderOnly();
  ConnectStandardStreams();
  OpenMissingStandardStreams();  // before anything else is opened
  static char name[] = "zuno";
  static char* nameOnly[] = {name, nullptr};
  int argc = 1;
  char** argv = nameOnly;  // if the command line cannot be had: no options
  ArgumentsInUtf8(&argc, &argv);
  ChooseWindowNotices(&argc, argv);  // takes --no-overlay out of argv
  const char* file = nullptr;
  CaptureOptions captures;
  auto option = [&](int* i) { return TakeOption(argc, argv, i, &captures); };
  if (int status = ParseToolArguments("zuno", argc, argv, option, &file, false);
      status >= 0)
    return status;
  if (file && !NameProgramFile(file)) return 2;
  setvbuf(stdout, nullptr, _IOFBF, 4096);  // every log line is flushed as it is written
  StartLogWriter();  // from here on a reader who stops reading never stops the window
  ApplyCaptureOptions(captures);
  MachineHooks hooks;
  AddWindowHooks(&hooks);
  AddLoaderHooks(&hooks);
  RunZuno(hooks, true);  // Ctrl+C in the console closes ZUNO as closing the window does
}
