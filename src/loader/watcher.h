// The watcher thread: one reload request per change of the program folder.
#pragma once
#include <string>

// Watches `folder` and starts the detached watcher thread. False, reported on stderr, when the
// folder cannot be watched; then nothing reloads.
bool StartProgramWatcher(const std::string& folder);

// The main thread has finished the reload that the watcher asked for; the watcher goes on.
void FinishReloadRequest();
