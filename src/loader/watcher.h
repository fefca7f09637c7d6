// The watcher thread: one reload request per save of the program file.
#pragma once
#include <string>

// Watches the program file at `file` and starts the detached watcher thread. False, reported on
// stderr, when it cannot be watched; then nothing reloads.
bool StartProgramWatcher(const std::string& file);

enum ReloadOutcome {
  ReloadLogged,      // the reload printed its log (a load or a failed assembly)
  ReloadNotRead,     // the file could not be read: nothing was logged
  ReloadFoundEmpty,  // the file was empty and may still be written: look again once it is quiet
};

// The main thread has finished the reload that the watcher asked for; the watcher goes on.
void FinishReloadRequest(ReloadOutcome outcome = ReloadLogged);

// For the reload now running: whether the file had been left alone for the settle time before
// it was asked for, so that an empty file is what its writer meant.
bool ReloadFollowsQuiet();
