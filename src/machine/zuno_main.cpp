// ZUNO's start-up: every step hands the next what it needs, in this order.
#include <cstdio>

#include "display/window.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/messages.h"

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // a pipe sees every log line as it is written
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();  // before the watcher, so that its first request can be queued
  OpenProgramFile();
  SetupWindow();
  LoadProgram();
  RunMainLoop();
}
