#include "programs/zuno_start.h"

#include "display/window.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/messages.h"

void RunZuno(const MachineHooks& hooks, bool quitOnInterrupt) {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();  // before the watcher, so that its first request can be queued
  if (quitOnInterrupt) QuitOnInterrupt();
  OpenProgramFile();
  SetupWindow();
  SetMachineHooks(hooks);
  LoadProgram(programFilePath);
  RunMainLoop();
}
