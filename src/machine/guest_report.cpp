// The report of a guest call that was ended: one line on standard output for tools and tests,
// a sentence on standard error for the person at the keyboard; then the rollback, if any.
#include <cinttypes>
#include <cstdio>

#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "machine/guest_map.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"

static const char* EventName(uint32_t code) {
  static const char* const names[] = {"EventLoad",      "EventTick",      "EventMouseMove",
                                      "EventMouseWheel", "EventMouseDown", "EventMouseUp",
                                      "EventKeyDown",    "EventKeyUp"};
  return code < 8 ? names[code] : "an unknown event";
}

static void PrintMeaning(const GuestStop& stop) {
  switch (stop.cause) {
    case TrapSegmentation:
      if (stop.trapNumber == 14) {
        const char* access = (stop.errorCode & 16) ? "executing" : (stop.errorCode & 2) ? "writing" : "reading";
        ErrorPrint("invalid memory access (%s 0x%" PRIx64 ")", access, stop.address);
        if (stop.address >= guestStackFloor && stop.address < guestStackLow)
          ErrorPrint(" below the end of the 1 MiB stack: a stack frame or recursion too deep");
      } else {
        ErrorPrint("protection fault (a non-canonical address or a privileged instruction)");
      }
      break;
    case TrapBus:
      if (stop.trapNumber == 12) {
        ErrorPrint("stack fault (a non-canonical stack pointer)");
      } else if (stop.trapNumber == 17) {
        ErrorPrint("bus error (a misaligned access with AC set)");
      } else {
        ErrorPrint("bus error at data address 0x%" PRIx64, stop.address);
      }
      break;
    case TrapIllegal: ErrorPrint("illegal instruction"); break;
    case TrapArithmetic: ErrorPrint("arithmetic exception (division by zero or overflow)"); break;
    case TrapBreakpoint:
      if (!stop.trapFlagLeft) {
        ErrorPrint(stop.trapNumber == 3 ? "breakpoint (int3)" : "breakpoint or single-step trap");
      } else if (stop.rip) {
        ErrorPrint("single-step trap: the program called a host function with the trap flag (TF) set");
      } else {
        ErrorPrint("single-step trap: the program returned with the trap flag (TF) set");
      }
      break;
    case TrapInterrupt: ErrorPrint("still running after %u ms", GuestDeadline()); break;
  }
}

// The source line of the statement that stopped; 0 when there is none. After a call, the
// statement of the call: the one that ends just before the return address.
static int StopLine(const GuestStop& stop) {
  uint64_t rip = stop.insideThunk || stop.trapFlagLeft ? stop.rip - 1 : stop.rip;
  if (!codeLineLookup || rip < CodeArea || rip >= CodeArea + CodeAreaSize) return 0;
  int column = 0;
  return codeLineLookup((uint32_t)(rip - CodeArea), &column);
}

static void PrintSourceLine(uint64_t rip) {
  if (!codeLineLookup || rip < CodeArea || rip >= CodeArea + CodeAreaSize) return;
  int column = 0;
  int line = codeLineLookup((uint32_t)(rip - CodeArea), &column);
  if (line) ErrorPrint(", in source line %d, column %d", line, column);
}

void ZunoReportGuestStop() {
  GuestStop& stop = lastGuestStop;
  if (stop.insideThunk) stop.rip = guestControl.stopRip;
  ++guestStopCount;
  LogPrint("fault = %s at 0x%" PRIx64 "\n", GuestStopName(stop), stop.rip);
  ErrorPrint("zuno: guest code stopped by %s: ", GuestStopName(stop));
  PrintMeaning(stop);
  if (stop.trapFlagLeft) {
    if (stop.rip) ErrorPrint(", returning to 0x%" PRIx64, stop.rip);
  } else {
    ErrorPrint(", at 0x%" PRIx64 "%s", stop.rip, stop.insideThunk ? " (inside a host call)" : "");
  }
  // After a call, the statement of the call: the one that ends just before the return address.
  PrintSourceLine(stop.insideThunk || stop.trapFlagLeft ? stop.rip - 1 : stop.rip);
  ErrorPrint(", while handling %s (value %u).", EventName(stop.eventCode), stop.eventValue);
  int line = StopLine(stop);
  // Only now: the rollback puts back the code spans of the good program.
  bool rolledBack = rollBackAfterStop && rollBackAfterStop();
  ShowWindowNotice(GuestStopNotice(stop, line, rolledBack));
  if (rolledBack) {
    ErrorPrint(
                 "\nzuno: back to the last program that ran without a fault: its code runs again, on memory "
                 "as the stopped program left it, until the next save loads the new text.\n");
  } else {
    ErrorPrint(" Events are held until the program loads again.\n");
  }
}
