// The watcher thread: one reload request per save of the program file.
#pragma once
#include <string>

#include "loader/program_text.h"
#include "platform/files.h"

// Watches the program file at `file` and starts the detached watcher thread. A file that cannot
// be watched yet is said on stderr and tried again until it can. False, also said, when the
// thread cannot start; then nothing reloads.
bool StartProgramWatcher(const std::string& file);

enum ReloadOutcome {
  ReloadLogged,      // the reload printed its log (a load or a failed assembly)
  ReloadNotRead,     // the file could not be read: nothing was logged
  ReloadMidSave,     // the file was empty or changed as it was read, and may still be written:
                     // look again once it is quiet
  ReloadHeld,        // another program holds the file without sharing it: read it again in a
                     // while; nothing was logged
  ReloadSaveBegun,   // the file was emptied by a writer that still holds it: wait for its next
                     // write or its close; nothing was read or logged
};

// The main thread has finished the reload that the watcher asked for; the watcher goes on.
void FinishReloadRequest(ReloadOutcome outcome = ReloadLogged);

// What the watcher asks the main thread to load.
struct ReloadRequest {
  std::string path;  // the program file
  // Its stamp when it had been left alone for the settle time, taken as the watcher asked for
  // the reload; unknown when it had not. An empty file that still has it is what its writer meant.
  FileStamp settled;
  ProgramFileRead file;  // the program file as the watcher read it, after taking `settled`
};

// The request of the reload now running: as the watcher made it, until FinishReloadRequest.
const ReloadRequest& CurrentReloadRequest();

// Runs on the watcher's thread between a request's stamp and its read. Null but in tests that
// hold a reload back.
extern void (*beforeReloadRead)();
