// The main thread's side of the watcher's reload request.
#pragma once

// Called on the main thread for each reload request of the watcher: loads the file the request
// names, then lets the waiting watcher go on.
void HandleProgramChanged();
