#include "loader/program_text.h"

#include <cstdio>

#include "platform/files.h"

bool ReadProgramText(const char* who, const std::string& path, char* text, std::string* error) {
  size_t count = 0;
  bool longer = false;
  bool read = ReadFileStart(path.c_str(), text, ProgramTextLimit, &count, &longer, error);
  text[count] = 0;
  if (read && longer)
    std::fprintf(stderr, "%s: %s is longer than %zu bytes; the rest is ignored\n", who,
                 path.c_str(), ProgramTextLimit);
  return read;
}

void PrintAssemblyDiagnostic(const std::string& path, const char* name,
                             const AssemblyDiagnostic& diagnostic) {
  std::string where = path;
  if (diagnostic.line > 0)
    where += ":" + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column);
  std::string detail = diagnostic.detail.empty() ? "" : ": " + diagnostic.detail;
  std::fprintf(stderr, "%s: error: %s%s\n", where.c_str(), name, detail.c_str());
}
