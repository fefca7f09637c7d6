// The loader tests' whole-file writes and reads (tests/loader/temp_folder.h), bytes as they are.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "temp_folder.h"

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
