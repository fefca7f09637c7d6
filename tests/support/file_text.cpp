#include "file_text.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Tried a few times, as an editor does: on Windows another program may hold the file for a moment
// without sharing it (a virus scanner, or ZUNO's watch seeing whether a writer still holds it).
void WriteFile(const std::string& path, const std::string& text) {
  for (int attempt = 0;; attempt++) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open() && attempt < 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
    return;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
