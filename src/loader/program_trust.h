// Whether code read from a program file may run as the user: nobody but the user and the system
// may be able to change the file, nor the folder it lies in, or someone else's code would run
// with the user's rights on their next save.
#pragma once
#include <string>

#include "platform/file_access.h"

struct TrustVerdict {
  bool refused = false;
  std::string line;     // why not and what to do, for stderr (after "zuno: ") and the window
  std::string warning;  // what is wrong, when --trust runs it all the same
};

// The rule for the program file at `path`, which `access` describes; with `folder`, `access`
// describes the folder it lies in instead. Looks nothing up.
TrustVerdict JudgeProgramTrust(const std::string& path, const FileAccess& access, bool folder);

// Set by --trust: what the rule refuses runs all the same, after one warning.
extern bool programTrustForced;

// Tells what a read's verdict found, on the main thread: a refusal on stderr and in the window
// (false: nothing loads), or under --trust its warning, the first time only.
bool AcceptTrustVerdict(const TrustVerdict& verdict);

// Whether the rule lets the program folder at `folder` hold the program, as a load would find
// it; nothing is told. The example program is not written into a folder it refuses.
bool ProgramFolderTrusted(const std::string& folder);

// The folder part of `path` ("." for a bare name), with either separator, as Windows takes both.
std::string FolderOfFile(const std::string& path);
