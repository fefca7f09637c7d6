#include "programs/zuno_start.h"

#include "display/window.h"
#include "loader/load_program.h"
#include "loader/program_file.h"
#include "machine/events.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/messages.h"
#include "record/input_recording.h"
#include "record/window_captures.h"

void RunZuno(MachineHooks hooks, bool quitOnInterrupt) {
  InitGuestMemory();
  FillHostHooks();
  FillGuestEventThunks();
  InitMessageQueue();  // before the watcher, so that its first request can be queued
  if (quitOnInterrupt) QuitOnInterrupt();
  OpenProgramFile();
  SetupWindow();
  CaptureFromWindow(&hooks);      // F8, F9 and --record, in front of the window's blit and keys
  RecordInputFromWindow(&hooks);  // --record-input, in front of every event
  SetMachineHooks(hooks);
  LoadProgram(programFilePath);
  RunMainLoop();
}
