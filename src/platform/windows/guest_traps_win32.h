// What the Windows trap handler holds beyond platform/guest_signals.h.
#pragma once
#include <windows.h>

// The main thread's handle that the watchdog suspends, rewrites and waits on (null before
// InstallTrapHandler).
HANDLE WatchedMainThread();
