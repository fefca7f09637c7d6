// The reload log and the watcher's lines (LogPrint, standard output) and the messages beside them
// (ErrorPrint, standard error): the log queue's print calls, one whole line or more per call.
#pragma once
#include "platform/log_queue.h"
