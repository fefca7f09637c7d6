// Finding the program file, creating it on a first start, and the reload it asks for.
#include "loader/program_file.h"

#include <cstdio>

#include "loader/example_program.h"
#include "loader/program_text.h"
#include "loader/program_trust.h"
#include "loader/watcher.h"
#include "platform/files.h"
#include "platform/log_queue.h"

// Both paths stay empty until NameProgramFile or OpenProgramFile fills them; a non-empty
// programFilePath is how OpenProgramFile knows that a file was named.
std::string programFolderPath;
std::string programFilePath;

// Writes the example program only into a file that this start creates.
static void CreateExampleProgram() {
  std::string error;
  CreateFileResult result = CreateFileOnce(programFilePath.c_str(), ExampleProgram,
                                           ExampleProgramSize, &error);
  if (result == FileNotCreated)
    ErrorPrint("zuno: cannot create %s: %s\n", programFilePath.c_str(), error.c_str());
  else if (result == FileNotWritten)
    ErrorPrint("zuno: cannot write the example program to %s: %s; it was not created\n",
                 programFilePath.c_str(), error.c_str());
}

std::string ProgramFilePathToBe() {
  if (!programFilePath.empty()) return programFilePath;
  std::string error, dataHome = UserDataFolder(&error);
  // Must build the same path as OpenProgramFile, or the answer given before it runs would differ
  // from the file then used: data folder D gives kelp.s in D's folder zuno.
  return dataHome.empty() ? "" : JoinPath(JoinPath(dataHome, "zuno"), "kelp.s");
}

void OpenProgramFile() {
  if (!programFilePath.empty()) {
    ErrorPrint("zuno: program file: %s\n", programFilePath.c_str());
    StartProgramWatcher(programFilePath);
    return;
  }
  std::string error;
  std::string dataHome = UserDataFolder(&error);
  if (dataHome.empty()) {
    ErrorPrint("zuno: cannot find the data folder (%s); there is no program file to load\n",
                 error.c_str());
    return;
  }
  programFolderPath = JoinPath(dataHome, "zuno");
  programFilePath = JoinPath(programFolderPath, "kelp.s");
  ErrorPrint("zuno: program file: %s\n", programFilePath.c_str());
  if (!CreateFolders(programFolderPath, 0700, &error)) {
    ErrorPrint("zuno: cannot create the folder %s: %s; there is no program file to load\n",
                 programFolderPath.c_str(), error.c_str());
    // The path was set before the folder was known to exist, so it is emptied again, and the
    // return leaves the watcher unstarted.
    programFilePath.clear();
    return;
  }
  if (ProgramFolderTrusted(programFolderPath)) CreateExampleProgram();  // else the load says why
  StartProgramWatcher(programFilePath);
}

bool NameProgramFile(const char* path) {
  // Static because it holds the whole text buffer, over 8 KB, which would otherwise lie on the
  // stack.
  static ProgramFileRead file;
  ReadProgramFile(path, &file);
  // The verdict comes before the read result: a refused folder gives TextRefused, which the test
  // for TextNotRead would let through. A text that is too long is accepted here.
  if (!AcceptTrustVerdict(file.trust)) return false;
  if (file.read == TextNotRead) {
    ErrorPrint("zuno: cannot read %s: %s\n", path, file.error.c_str());
    return false;
  }
  programFilePath = path;
  programFolderPath = FolderOfFile(programFilePath);
  return true;
}
