// ZUNO's start-up: every step hands the next what it needs, in this order.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/window.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/messages.h"
#include "platform/process.h"

static const char usageText[] =
    "Usage: zuno [--help | --version]\n"
    "Runs the x86-64 program in $XDG_DATA_HOME/zuno/kelp.s (usually ~/.local/share/zuno/kelp.s)\n"
    "in a window and reloads it on every save. See zuno(1).\n";

// ZUNO takes no options; these two only answer and exit, so a desktop launcher stays unaffected.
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

int main(int argc, char** argv) {
  AnswerArguments(argc, argv);
  setvbuf(stdout, nullptr, _IOLBF, 0);  // a pipe sees every log line as it is written
  IgnoreBrokenPipes();
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();  // before the watcher, so that its first request can be queued
  OpenProgramFile();
  SetupWindow();
  LoadProgram();
  RunMainLoop();
}
