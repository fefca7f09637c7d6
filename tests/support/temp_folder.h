// Real temporary folders for tests.
#pragma once
#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, named after `name`; RemoveTree removes it
// with everything in it, whatever permissions a test took away inside.
std::string MakeTempFolder(const std::string& name = "zuno-test");
void RemoveTree(const std::string& path);

// A fresh temporary folder for one test, removed with everything in it when the test ends.
struct Folder {
  std::string path = MakeTempFolder();
  ~Folder() { RemoveTree(path); }
  // Joined as text (UTF-8, as `name` is) with the system's own separator, which a long-path name
  // on Windows needs.
  std::string operator/(const char* name) const {
    return path + char(std::filesystem::path::preferred_separator) + name;
  }
};
