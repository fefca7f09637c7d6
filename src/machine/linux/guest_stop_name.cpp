// What the fault line calls a stopped call on Linux: the signal's name.
#include "machine/guest_guard.h"

const char* GuestStopName(const GuestStop& stop) {
  switch (stop.cause) {
    case TrapSegmentation: return "SIGSEGV";
    case TrapBus: return "SIGBUS";
    case TrapIllegal: return "SIGILL";
    case TrapArithmetic: return "SIGFPE";
    case TrapBreakpoint: return "SIGTRAP";
    case TrapInterrupt:
    case TrapException: break;  // never raised on Linux
  }
  return "Timeout";
}
