// A fresh temporary folder for one test, removed with everything in it when the test ends.
#pragma once
#include <string>

#include "platform/files.h"
#include "temp_folder.h"

struct Folder {
  std::string path = MakeTempFolder();
  ~Folder() { RemoveTree(path); }
  std::string operator/(const char* name) const { return JoinPath(path, name); }
};
