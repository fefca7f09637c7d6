// Whether a debugger is attached to the process now (Linux: a tracer; Windows: a debugger port).
#pragma once

bool DebuggerAttached();
