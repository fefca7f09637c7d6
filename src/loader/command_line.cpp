/*
 * Sorts a tool's arguments into options and one file operand. ParseToolArguments owns the walk and
 * lends its index to the callback, which can pass it to TakeValueOption to consume a separate
 * value.
 */
#include "loader/command_line.h"

#include <cstdio>
#include <cstring>

int ToolUsageError(const char* tool, const std::string& what) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", tool, what.c_str(), tool);
  return 2;
}

int ParseToolArguments(const char* tool, int argc, char** argv,
                       const std::function<int(int* i)>& option, const char** file,
                       bool fileNeeded) {
  // `*file` must be null on entry, or the first operand already counts as extra.
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    const char* argument = argv[i];
    if (!optionsEnded && argument[0] == '-' && argument[1] != 0) {
      // Only the first `--` is swallowed; a second one is taken as an operand.
      if (!std::strcmp(argument, "--")) optionsEnded = true;
      else if (int status = option(&i); status >= 0) return status;
    } else if (*file) {
      return ToolUsageError(tool, std::string("extra operand '") + argument + "'");
    } else {
      *file = argument;
    }
  }
  if (!*file && fileNeeded) return ToolUsageError(tool, "missing file operand");
  return -1;
}

bool TakeValueOption(const char* name, int argc, char** argv, int* i, const char** value) {
  size_t length = std::strlen(name);
  const char* argument = argv[*i];
  if (std::strncmp(argument, name, length) != 0 || (argument[length] != '=' && argument[length] != 0))
    return false;
  // `--name=` gives an empty string, not null.
  if (argument[length] == '=') *value = argument + length + 1;
  else *value = *i + 1 < argc ? argv[++*i] : nullptr;
  return true;
}
