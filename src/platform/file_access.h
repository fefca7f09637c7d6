// Who besides the user can change a file or a folder: what decides whether code read from it may
// run as the user. The facts in words the messages use, whichever host found them.
#pragma once
#include <string>

struct FileAccess {
  bool known = false;          // false: who can change it could not be found out (`reason` says why)
  std::string reason;
  bool ownerTrusted = true;    // owned by the user or by the system itself (root; SYSTEM, Administrators)
  std::string ownerName;       // who owns it, when that is someone else
  bool othersMayWrite = false; // someone other than its owner, the user and the system may change it
  std::string writers;         // how, in a few words: "mode 0666", "Everyone may write to it"
  bool onlyOwnersRemove = false;  // a folder where each file can be removed only by its owner (sticky)
  std::string remedy;          // what the user does to take the others' write access away
};

// Of the folder at `path`, as it is now (links followed). Unknown when it cannot be looked at.
FileAccess FolderAccess(const std::string& path);
