// ZUNO's start-up on Windows: every step hands the next what it needs, in this order.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/window.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"
#include "platform/messages.h"

static const char usageText[] =
    "Usage: zuno [--no-overlay] [--help | --version]\n"
    "Runs the x86-64 program in %APPDATA%\\zuno\\kelp.s in a window and reloads it on every save.\n"
    "\n"
    "  --no-overlay  show load errors and faults in the log only, not over the picture\n"
    "                (also with ZUNO_NO_OVERLAY=1 in the environment)\n";

// A program of the windows subsystem that a console started has no standard streams of its own
// unless they were redirected: inherited handles (a pipe, a file) are kept, and otherwise the
// lines go to the console of the parent, where there is one.
static void ConnectStandardStreams() {
  bool outMissing = !GetStdHandle(STD_OUTPUT_HANDLE) || GetStdHandle(STD_OUTPUT_HANDLE) == INVALID_HANDLE_VALUE;
  bool errMissing = !GetStdHandle(STD_ERROR_HANDLE) || GetStdHandle(STD_ERROR_HANDLE) == INVALID_HANDLE_VALUE;
  if ((outMissing || errMissing) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (outMissing && !std::freopen("CONOUT$", "w", stdout)) return;
    if (errMissing && !std::freopen("CONOUT$", "w", stderr)) return;
  }
  // The same bytes as on Linux: line feeds, not carriage return and line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// Besides --no-overlay, taken before, two options that only answer and exit.
static void AnswerArguments(int argc, char** argv) {
  if (argc < 2) return;
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::fputs(usageText, stdout);
    std::exit(0);
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::fputs("zuno (ZUNO) " ZUNO_VERSION "\n", stdout);
    std::exit(0);
  }
  std::fprintf(stderr, "zuno: unexpected argument '%s'\n%s", argv[1], usageText);
  std::exit(2);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ConnectStandardStreams();
  int argc = __argc;
  ChooseWindowNotices(&argc, __argv);
  AnswerArguments(argc, __argv);
  setvbuf(stdout, nullptr, _IOFBF, 4096);  // every log line is flushed as it is written
  StartLogWriter();  // from here on a reader who stops reading never stops the window
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();  // before the watcher, so that its first request has a window to go to
  QuitOnInterrupt();   // Ctrl+C in the console closes ZUNO as closing the window does
  OpenProgramFile();
  SetupWindow();
  LoadProgram();
  RunMainLoop();
}
