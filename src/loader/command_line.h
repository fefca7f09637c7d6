// The command line of the programs: options, "--", then one FILE operand (for zuno, at most one).
#pragma once
#include <functional>
#include <string>

// "TOOL: WHAT" and where to find help, on stderr; returns the usage status, 2.
int ToolUsageError(const char* tool, const std::string& what);

// Walks argv: each argument that starts with '-' (not "-" itself, nor any after "--") goes to
// `option`, which may step `*i` over its value and returns -1 to go on, else the status to end
// with; the one other argument is `*file`, which may be left null unless `fileNeeded`. -1 when
// the command line is good, else that status.
int ParseToolArguments(const char* tool, int argc, char** argv,
                       const std::function<int(int* i)>& option, const char** file,
                       bool fileNeeded = true);

// Whether argv[*i] is the option `name` itself ("--name" or "--name=VALUE", not "--names").
// Then `*value` is its value: what follows the '=', else the next argument (and *i steps over
// it), else null when there is none.
bool TakeValueOption(const char* name, int argc, char** argv, int* i, const char** value);
