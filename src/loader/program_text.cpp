#include "loader/program_text.h"

#include <cstdio>

#include "loader/log_print.h"
#include "platform/files.h"

bool ReadProgramText(const char* who, const std::string& path, char* text, std::string* error) {
  size_t count = 0;
  bool longer = false;
  bool read = ReadFileStart(path.c_str(), text, ProgramTextLimit, &count, &longer, error);
  text[count] = 0;
  if (read && longer)
    ErrorPrint("%s: %s is longer than %zu bytes; the rest is ignored\n", who,
                 path.c_str(), ProgramTextLimit);
  return read;
}

void PrintAssemblyDiagnostic(const std::string& path, const char* name,
                             const AssemblyDiagnostic& diagnostic) {
  const char* separator = diagnostic.detail.empty() ? "" : ": ";
  if (diagnostic.line > 0)
    ErrorPrint("%s:%d:%d: error: %s%s%s\n", path.c_str(), diagnostic.line, diagnostic.column,
                 name, separator, diagnostic.detail.c_str());
  else
    ErrorPrint("%s: error: %s%s%s\n", path.c_str(), name, separator, diagnostic.detail.c_str());
}

std::string AssemblyNotice(const char* name, const AssemblyDiagnostic& diagnostic) {
  std::string text;
  if (diagnostic.line > 0)
    text = "line " + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) + " ";
  text += name;
  if (!diagnostic.detail.empty()) text += ": " + diagnostic.detail;
  return text + " - the previous program keeps running";
}
