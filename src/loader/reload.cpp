#include "loader/reload.h"

#include "loader/load_program.h"
#include "loader/watcher.h"

void HandleProgramChanged() {
  ReloadRequest request = CurrentReloadRequest();
  switch (LoadProgram(request.path, &request.settled)) {
    case ProgramLoaded: return FinishReloadRequest(ReloadLogged);
    case ProgramNotRead: return FinishReloadRequest(ReloadNotRead);
    case ProgramLeftEmpty: return FinishReloadRequest(ReloadFoundEmpty);
  }
}
