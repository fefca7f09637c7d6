#pragma once
#include <string>

// Builds the paths, creates the folder and the example program when missing, starts the watcher.
void OpenProgramFile();
extern std::string programFolderPath;
extern std::string programFilePath;

// Called on the main thread for each reload request of the watcher: runs LoadProgram, then lets
// the waiting watcher go on.
void HandleProgramChanged();
