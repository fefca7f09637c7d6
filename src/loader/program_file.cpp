// Finding the program file, creating it on a first start, and the reload it asks for.
#include "loader/program_file.h"

#include <cstdio>
#include <cstdlib>

#include "loader/example_program.h"
#include "loader/load_program.h"
#include "loader/watcher.h"
#include "platform/files.h"

std::string programFolderPath;
std::string programFilePath;

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither.
static std::string DataHome() {
  std::string home;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* userHome = std::getenv("HOME");
  if (dataHome && dataHome[0] == '/') home = dataHome;
  else if (userHome && userHome[0]) home = std::string(userHome) + "/.local/share";
  else return "";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// Writes the example program only into a file that this start creates.
static void CreateExampleProgram() {
  std::string error;
  CreateFileResult result = CreateFileOnce(programFilePath.c_str(), ExampleProgram,
                                           ExampleProgramSize, &error);
  if (result == FileNotCreated)
    std::fprintf(stderr, "zuno: cannot create %s: %s\n", programFilePath.c_str(), error.c_str());
  else if (result == FileNotWritten)
    std::fprintf(stderr, "zuno: cannot write the example program to %s: %s; it was not created\n",
                 programFilePath.c_str(), error.c_str());
}

void OpenProgramFile() {
  std::string dataHome = DataHome();
  if (dataHome.empty()) {
    std::fprintf(stderr, "zuno: cannot find the data folder (HOME is not set); "
                         "there is no program file to load\n");
    return;
  }
  programFolderPath = dataHome + (dataHome == "/" ? "zuno" : "/zuno");
  programFilePath = programFolderPath + "/kelp.s";
  std::fprintf(stderr, "zuno: program file: %s\n", programFilePath.c_str());
  std::string error;
  if (!CreateFolders(programFolderPath, 0700, &error)) {
    std::fprintf(stderr, "zuno: cannot create the folder %s: %s; saving will not reload\n",
                 programFolderPath.c_str(), error.c_str());
    return;
  }
  CreateExampleProgram();
  StartProgramWatcher(programFilePath);
}

void HandleProgramChanged() {
  LoadProgram();
  FinishReloadRequest();
}
