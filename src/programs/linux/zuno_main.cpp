// ZUNO's start-up: every step hands the next what it needs, in this order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/window.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "record/screen_recording.h"

static const char usageText[] =
    "Usage: zuno [--no-overlay] [--record FILE.gif | --help | --version]\n"
    "Runs the x86-64 program in $XDG_DATA_HOME/zuno/kelp.s (usually ~/.local/share/zuno/kelp.s)\n"
    "in a window and reloads it on every save. See zuno(1).\n"
    "\n"
    "  --record FILE.gif  also record every frame the program shows into an animated GIF\n"
    "                     (4 x 4 pixels per screen pixel, finished when the window closes)\n"
    "  --no-overlay       show load errors and faults on standard error only, not over the\n"
    "                     picture (also with ZUNO_NO_OVERLAY=1 in the environment)\n";

static void UsageError(const char* what, const char* argument) {
  std::fprintf(stderr, "zuno: %s '%s'\n%s", what, argument, usageText);
  std::exit(2);
}

// The options only answer and exit, or name a recording; a desktop launcher passes none.
static const char* AnswerArguments(int argc, char** argv) {
  if (argc < 2) return nullptr;
  if (!std::strcmp(argv[1], "--record")) {
    if (argc < 3) UsageError("missing file after", argv[1]);
    if (argc > 3) UsageError("unexpected argument", argv[3]);
    return argv[2];
  }
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::fputs(usageText, stdout);
    std::exit(0);
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::fputs("zuno (ZUNO) " ZUNO_VERSION "\n", stdout);
    std::exit(0);
  }
  UsageError("unexpected argument", argv[1]);
  return nullptr;
}

int main(int argc, char** argv) {
  ChooseWindowNotices(&argc, argv);
  const char* recordPath = AnswerArguments(argc, argv);
  setvbuf(stdout, nullptr, _IOLBF, 0);  // a pipe sees every log line as it is written
  IgnoreBrokenPipes();
  StartLogWriter();  // from here on a reader who stops reading never stops the window
  std::string error;
  if (recordPath && !OpenScreenRecording(recordPath, &error)) {
    ErrorPrint("zuno: cannot record to %s: %s\n", recordPath, error.c_str());
    ExitProcess(2);
  }
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();  // before the watcher, so that its first request can be queued
  OpenProgramFile();
  SetupWindow();
  RecordBlits();
  LoadProgram();
  RunMainLoop();
}
