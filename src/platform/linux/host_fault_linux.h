// A stretch of start-up in which a crash of the host's own code (or of a library it calls) is a
// failed step: with a text set, such a fault writes its "host fault" line, then "Fatal error:
// TEXT" on standard error, and ends the process with status 1 (a signal handler can do no more:
// no message box, no log flush). Null ends the stretch; faults are then chained as before.
#pragma once

void EndFatallyOnHostFault(const char* text);
