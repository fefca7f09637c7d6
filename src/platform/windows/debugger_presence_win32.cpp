// A debugger of this process, as the system says.
#include <windows.h>

#include "platform/debugger_presence.h"

bool DebuggerAttached() { return IsDebuggerPresent() != FALSE; }
