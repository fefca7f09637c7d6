// A debugger of this process, as the system says.
#include <windows.h>

#include "platform/process.h"

bool DebuggerAttached() { return IsDebuggerPresent() != FALSE; }
