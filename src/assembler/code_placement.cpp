// What both hosts' code placement share.
#include "assembler/code_placement.h"

#include "machine/events.h"

std::string CodeFileNameForDebugger() { return codeFileName && *codeFileName ? codeFileName : "program.s"; }
