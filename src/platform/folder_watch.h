// The change watch on the program file: the file itself, whatever its folder holds beside it.
// On Linux the file is followed through symbolic links (of the file and of the folders on its
// way). On both hosts a folder on its way that disappears is watched for its return.
#pragma once
#include <string>

enum FolderWatchEvent {
  ProgramWritten,    // its content changed, or another file took its place; a writer may still be at it
  ProgramClosed,     // a writer closed it after writing
  ProgramReplaced,   // a whole file (or a link to one) was moved into its place
  FolderQuiet,       // nothing happened within the time given
  FolderOverflowed,  // too many changes to tell apart: treat it as written
  FolderGone,        // the folder that holds it went away (`detail` names it); watching for its return
  FolderBack,        // that folder exists again (`detail` names it) and is watched
  FolderWatchLost,   // nothing can be watched any more; `detail` says why
};

// Starts the watch on the file at `path`. False, with the reason in `error`, when it cannot.
// Starting again drops the earlier watch and what it had not reported yet: the way back from
// FolderWatchLost.
bool StartFolderWatch(const std::string& path, std::string* error);

// Blocks until the next event, or for at most `timeoutMs` (negative: no limit). Events come one
// by one in the order they happened; a zero timeout takes what has happened by then. A host that
// cannot tell a writer's close from its writes (Windows where the system cannot say who holds the
// file) never reports ProgramClosed: the watcher then loads once the writes have settled.
FolderWatchEvent WaitFolderEvent(int timeoutMs, std::string* detail);
