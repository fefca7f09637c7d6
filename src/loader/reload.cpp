/*
 * Loads what the watcher's thread has read and hands the result back to it as a reload outcome.
 */
#include "loader/reload.h"

#include "loader/load_program.h"
#include "loader/watcher.h"

void HandleProgramChanged() {
  const ReloadRequest& request = CurrentReloadRequest();
  // Each case finishes the request, since the watcher waits without a timeout.
  switch (LoadProgramRead(request.path, request.file, &request.settled)) {
    case ProgramLoaded: return FinishReloadRequest(ReloadLogged);
    case ProgramNotRead: return FinishReloadRequest(ReloadNotRead);
    case ProgramMidSave: return FinishReloadRequest(ReloadMidSave);
  }
}
