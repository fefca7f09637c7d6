#include "file_text.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Tried a few times, as an editor does: on Windows a file removed while another program reads it
// stays, to everyone, until that read lets go (a virus scanner's, or ZUNO's own of the save before).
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
