#pragma once
#include <string>

// The program file named on the command line, in place of kelp.s: one that does not exist or
// cannot be read is refused (false, reported on stderr). Before OpenProgramFile.
bool NameProgramFile(const char* path);

// Builds the paths, creates the folder and the example program when missing, starts the watcher.
// A program file named before is only watched: nothing is created for it.
void OpenProgramFile();
extern std::string programFolderPath;
extern std::string programFilePath;

// The program file that OpenProgramFile will use (before it runs too): the named one, else kelp.s
// in the data folder; empty when there is no data folder.
std::string ProgramFilePathToBe();
