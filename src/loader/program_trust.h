// Whether code read from a program file may run as the user: nobody but the user and the system
// may be able to change the file, nor the folder it lies in, or someone else's code would run
// with the user's rights on their next save.
#pragma once
#include <string>

#include "loader/program_text.h"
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

// ReadProgramText for a file whose code is to run: its folder is looked at first, then the file
// as it was opened. A refusal (TextRefused) is told on stderr and in the window; an unreadable
// file is left to the caller to report, as before.
ProgramRead ReadTrustedProgramText(const std::string& path, char* text, uint64_t* length,
                                   std::string* error, FileStamp* stamp = nullptr);

// Whether the rule lets the program file's folder at `folder` hold the program, as a load would
// find it; nothing is said. The example program is not written into a folder it refuses.
bool ProgramFolderTrusted(const std::string& folder);

// The folder part of `path` ("." for a bare name), with either separator, as Windows takes both.
std::string FolderOfFile(const std::string& path);
