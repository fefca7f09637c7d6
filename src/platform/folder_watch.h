// The change watch on the program folder (files directly in it, not its subfolders).
#pragma once
#include <string>

enum FolderWatchEvent {
  FolderChanged,     // a file in the folder was written, closed after writing, created or moved in
  FolderOverflowed,  // too many changes to tell apart: treat as one change
  FolderGone,        // the folder was deleted or moved away; now waiting for it to come back
  FolderBack,        // the folder exists again and is watched; treat as one change
  FolderWatchLost,   // the folder cannot be watched any more; `detail` says why
};

// Starts the watch. False, with the reason in `error`, when the folder cannot be watched.
bool StartFolderWatch(const std::string& folder, std::string* error);

// Blocks until something happens to the folder, then takes in everything else already pending,
// so that any number of changes before the call count once.
FolderWatchEvent WaitFolderEvent(std::string* detail);
