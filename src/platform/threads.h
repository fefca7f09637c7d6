// Threads of the host's own: started once, never joined, ending with the process.
#pragma once
#include <functional>

// Starts `body` on a detached thread. False when the system refuses one (address space or
// process limits, `ulimit -v`): the caller says what that costs.
bool StartDetachedThread(std::function<void()> body);
