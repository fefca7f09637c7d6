// The watcher thread: one reload request per save of the program file.
#pragma once
#include <string>

// Watches the program file at `file` and starts the detached watcher thread. False, reported on
// stderr, when it cannot be watched; then nothing reloads.
bool StartProgramWatcher(const std::string& file);

// The main thread has finished the reload that the watcher asked for; the watcher goes on.
void FinishReloadRequest();
