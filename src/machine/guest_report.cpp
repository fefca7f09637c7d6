// The report of a guest call that was ended: one line on standard output for tools and tests,
// lines on standard error for the person at the keyboard (a FILE:LINE:COLUMN line that editors
// jump to, what happened, the source line, the registers guest code left), then the rollback,
// if any. Every line is composed whole and
// written with one call, so that a line of the other stream never lands inside it.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "machine/guest_map.h"
#include "machine/machine_hooks.h"
#include "machine/placed_code.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"

int lastStopLine, lastStopColumn;
char lastStopLineText[160];

namespace {

struct ReportLine {
  char text[600];
  size_t length = 0;
};

[[gnu::format(printf, 2, 3)]] void Add(ReportLine& line, const char* format, ...) {
  size_t room = sizeof line.text - 1 - line.length;  // one byte kept for the line end
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(line.text + line.length, room + 1, format, arguments);
  va_end(arguments);
  if (written > 0) line.length += std::min((size_t)written, room);
}

// The start of every line but the editor's.
void AddTool(ReportLine& line) { Add(line, "%s: ", machineHooks.reportTool); }

void WriteLine(ReportLine& line) {
  line.text[line.length++] = '\n';
  WriteLog(LogErr, line.text, line.length);
  line.length = 0;
}

const char* EventName(uint32_t code) {
  switch (code) {
#define ZUNO_EVENT_NAME(Name, code, ...) \
  case code: return "Event" #Name;
    ZUNO_EVENTS(ZUNO_EVENT_NAME)
#undef ZUNO_EVENT_NAME
  }
  return "an unknown event";
}

void AddMeaning(ReportLine& line, const GuestStop& stop) {
  switch (stop.cause) {
    case TrapSegmentation:
      if (stop.trapNumber == 14) {
        const char* access = (stop.errorCode & 16) ? "executing" : (stop.errorCode & 2) ? "writing" : "reading";
        Add(line, "invalid memory access (%s 0x%" PRIx64 ")", access, stop.address);
        if (stop.address >= guestStackFloor && stop.address < guestStackLow)
          Add(line, " below the end of the 1 MiB stack: a stack frame or recursion too deep");
      } else {
        Add(line, "protection fault (a non-canonical address or a privileged instruction)");
      }
      break;
    case TrapBus:
      if (stop.trapNumber == 12) {
        Add(line, "stack fault (a non-canonical stack pointer, or a non-canonical address through RSP or RBP)");
      } else if (stop.trapNumber == 17) {
        Add(line, "bus error (a misaligned access with AC set)");
      } else {
        Add(line, "bus error at data address 0x%" PRIx64, stop.address);
      }
      break;
    case TrapIllegal: Add(line, "illegal instruction"); break;
    case TrapArithmetic: Add(line, "arithmetic exception (division by zero or overflow)"); break;
    case TrapBreakpoint:
      if (!stop.trapFlagLeft) {
        Add(line, stop.trapNumber == 3 ? "breakpoint (int3)" : "breakpoint or single-step trap");
      } else if (stop.rip) {
        Add(line, "single-step trap: the program called a host function with the trap flag (TF) set");
      } else {
        Add(line, "single-step trap: the program returned with the trap flag (TF) set");
      }
      break;
    case TrapInterrupt: Add(line, "still running after %u ms", GuestDeadline()); break;
    case TrapException:
      Add(line, "an exception raised in a system function the program called, and handled by nothing it called");
      break;
  }
}

// The source line of a code address, 0 when it is not in CodeArea or not known.
int LineOf(uint64_t address, int* column) {
  if (!machineHooks.codeLineLookup || address < CodeArea || address >= CodeArea + CodeAreaSize) return 0;
  return machineHooks.codeLineLookup((uint32_t)(address - CodeArea), column);
}

// Notes the stopped instruction's source line and its text for the report and the overlay.
void FindSourceLine(uint64_t address) {
  lastStopColumn = 0;
  lastStopLine = LineOf(address, &lastStopColumn);
  lastStopLineText[0] = 0;
  if (!lastStopLine || !machineHooks.codeLineText || !machineHooks.codeLineText(lastStopLine, lastStopLineText, sizeof lastStopLineText))
    lastStopLineText[0] = 0;
}

// The line's text as one terminal line: indentation dropped, tabs and other control
// characters as spaces, so that the text can never move the cursor or change colours.
void AddLineText(ReportLine& line, const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  size_t start = line.length;
  Add(line, "%s", text);
  for (size_t i = start; i < line.length; ++i) {
    unsigned char c = (unsigned char)line.text[i];
    if (c < 0x20 || c == 0x7F) line.text[i] = ' ';
  }
  while (line.length > start && line.text[line.length - 1] == ' ') --line.length;
}

// The end of the guest stack: the bridge gives guest code its top - 32, home space above.
uint64_t StackTop() { return guestControl.guestRsp + 32; }

// The guest stack's qword at `rsp`, when rsp points into it (or into guest memory).
bool ReadGuestStack(uint64_t rsp, uint64_t* value) {
  bool onStack = rsp >= guestStackLow && rsp + 8 <= StackTop();
  bool inMemory = rsp >= guestMemoryBase && rsp + 8 <= guestMemoryBase + GuestMemorySize;
  if (!onStack && !inMemory) return false;
  *value = *reinterpret_cast<const uint64_t*>(rsp);
  return true;
}

// A stop at address 0: guest code went there by a ret, a call or a jmp, and only its own
// mistakes take it there.
void WriteAddressZero(const GuestStop& stop) {
  ReportLine line;
  AddTool(line);
  Add(line,
      "the program jumped or returned to address 0: usually a ret that met a value pushed without "
      "its pop (push rbx ... ret), or a call or jmp through a pointer that is still 0.");
  uint64_t top = 0;
  int column = 0;
  // A call pushed its return address: a code address on top of the stack tells which call.
  if (stop.registersKnown && ReadGuestStack(stop.registers[4], &top)) {
    if (int callLine = LineOf(top - 1, &column))
      Add(line,
          " The top of the stack holds 0x%" PRIx64 ", the return address of the call in source line %d (if that "
          "call goes through a pointer, the pointer is 0).",
          top, callLine);
  }
  WriteLine(line);
}

void AddFlags(ReportLine& line, uint64_t rflags) {
  static const struct {
    uint64_t bit;
    const char* name;
  } flags[] = {{0x1, "CF"}, {0x4, "PF"}, {0x10, "AF"}, {0x40, "ZF"}, {0x80, "SF"},
               {0x100, "TF"}, {0x200, "IF"}, {0x400, "DF"}, {0x800, "OF"}, {0x40000, "AC"}};
  Add(line, "rflags 0x%" PRIx64 " [", rflags);
  for (const auto& flag : flags)
    if (rflags & flag.bit) Add(line, " %s", flag.name);
  Add(line, " ]");
}

// The 16 general registers, rip and rflags, in three lines.
void WriteRegisters(const GuestStop& stop) {
  const uint64_t* r = stop.registers;
  ReportLine line;
  AddTool(line);
  Add(line, "  rip 0x%" PRIx64 "  rsp 0x%" PRIx64, stop.rip, r[4]);
  // Where RSP stands against its value at the entry: pushes without pops show here.
  int64_t moved = (int64_t)(r[4] - (guestControl.guestRsp - 8));
  if (r[4] >= guestStackLow && r[4] <= StackTop() && moved)
    Add(line, " (entry %s %" PRId64 ")", moved < 0 ? "-" : "+", moved < 0 ? -moved : moved);
  Add(line, "  ");
  AddFlags(line, stop.rflags);
  WriteLine(line);
  static const int order[] = {0, 3, 1, 2, 6, 7, 5};  // rax, rbx, rcx, rdx, rsi, rdi, rbp
  static const char* const names[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"};
  AddTool(line);
  Add(line, " ");
  for (int id : order) Add(line, " %s 0x%" PRIx64, names[id], r[id]);
  WriteLine(line);
  AddTool(line);
  Add(line, " ");
  for (int id = 8; id < 16; ++id) Add(line, " r%d 0x%" PRIx64, id, r[id]);
  WriteLine(line);
}

// What happened in a few words: "writing 0x0", "illegal instruction".
void AddShortMeaning(ReportLine& line, const GuestStop& stop) {
  switch (stop.cause) {
    case TrapSegmentation:
      if (stop.trapNumber != 14) {
        Add(line, "protection fault");
      } else {
        const char* access = (stop.errorCode & 16) ? "executing" : (stop.errorCode & 2) ? "writing" : "reading";
        Add(line, "%s 0x%" PRIx64, access, stop.address);
      }
      break;
    case TrapBus: Add(line, stop.trapNumber == 12 ? "stack fault" : "bus error"); break;
    case TrapIllegal: Add(line, "illegal instruction"); break;
    case TrapArithmetic: Add(line, "division by zero or overflow"); break;
    case TrapBreakpoint: Add(line, stop.trapFlagLeft || stop.trapNumber != 3 ? "single-step trap" : "breakpoint"); break;
    case TrapInterrupt: Add(line, "still running after %u ms", GuestDeadline()); break;
    case TrapException: Add(line, "an exception in a system function"); break;
  }
}

// A stop with no source line at or past the end of the program's code: the program ran off its
// end, usually for want of a ret or a jmp on its last line. That line is where to look.
bool AddRanOffTheEnd(ReportLine& line, uint64_t rip, int* endLine, int* endColumn) {
  if (lastStopLine || !machineHooks.codeEndLookup) return false;
  int lastLine = 0, lastColumn = 0;
  uint32_t size = machineHooks.codeEndLookup(&lastLine, &lastColumn);
  if (!size || !lastLine || rip < CodeArea + size || rip >= CodeArea + CodeAreaSize) return false;
  *endLine = lastLine;
  *endColumn = lastColumn;
  if (rip == CodeArea + size)
    Add(line, ": 0x%" PRIx64 " is just past the end of the %u-byte program", rip, size);
  else
    Add(line, ": 0x%" PRIx64 " is %" PRIu64 " bytes past the end of the %u-byte program", rip, rip - CodeArea - size,
        size);
  Add(line, "; its last line needs a ret or a jmp, or the code runs on into what follows it");
  return true;
}

// FILE:LINE:COLUMN: error: NAME what (in EVENT), the form compilers use, so that an editor
// reading standard error goes to the line. Without a line, FILE: error: ...
void WriteEditorLine(const GuestStop& stop) {
  if (!codeFileName || !*codeFileName) return;
  ReportLine what;
  Add(what, "error: %s ", GuestStopName(stop));
  AddShortMeaning(what, stop);
  Add(what, " (in %s)", EventName(stop.eventCode));
  int line = lastStopLine, column = lastStopColumn;
  AddRanOffTheEnd(what, stop.rip, &line, &column);
  what.text[what.length] = 0;
  ReportLine editor;
  if (line)
    Add(editor, "%s:%d:%d: %s", codeFileName, line, column, what.text);
  else
    Add(editor, "%s: %s", codeFileName, what.text);
  WriteLine(editor);
}

}  // namespace


// The report's lines on standard error go out together at its end: one wake-up of the writer
// and one write, not one of each per line while this thread still has the rest to say.
static void WriteStopReport(GuestStop& stop);

void ZunoReportGuestStop() {
  GuestStop& stop = lastGuestStop;
  if (stop.insideThunk) stop.rip = guestControl.stopRip;
  if (UndoLeftBreakpoints(stop)) return;  // a dead debugger's, not the program's
  HoldLog(LogErr);
  WriteStopReport(stop);
  ReleaseLog(LogErr);
}

static void WriteStopReport(GuestStop& stop) {
  ++guestStopCount;
  LogPrint("fault = %s at 0x%" PRIx64 "\n", GuestStopName(stop), stop.rip);
  // After a call, the statement of the call: the one that ends just before the return address.
  bool afterCall = stop.insideThunk || stop.trapFlagLeft || stop.cause == TrapException;
  FindSourceLine(afterCall ? stop.rip - 1 : stop.rip);
  ReportLine line;
  WriteEditorLine(stop);
  AddTool(line);
  Add(line, "guest code stopped by %s: ", GuestStopName(stop));
  AddMeaning(line, stop);
  if (stop.trapFlagLeft) {
    if (stop.rip) Add(line, ", returning to 0x%" PRIx64, stop.rip);
  } else {
    Add(line, ", at 0x%" PRIx64 "%s", stop.rip, stop.insideThunk ? " (inside a host call)" : "");
  }
  if (lastStopLine) Add(line, ", in source line %d, column %d", lastStopLine, lastStopColumn);
  Add(line, ", while handling %s (value %u).", EventName(stop.eventCode), stop.eventValue);
  WriteLine(line);
  if (lastStopLineText[0]) {
    AddTool(line);
    Add(line, "%5d | ", lastStopLine);
    AddLineText(line, lastStopLineText);
    WriteLine(line);
  }
  if (stop.rip == 0 && stop.cause == TrapSegmentation && !stop.trapFlagLeft) WriteAddressZero(stop);
  if (stop.registersKnown) WriteRegisters(stop);
  // Only now: the rollback puts back the code spans of the good program.
  bool rolledBack = machineHooks.rollBackAfterStop && machineHooks.rollBackAfterStop();
  ShowWindowNotice(GuestStopNotice(stop, lastStopLine, rolledBack));
  if (rolledBack) {
    AddTool(line);
    Add(line,
        "back to the last program that ran without a fault: its code runs again, on memory as the "
        "stopped program left it, until the next save loads the new text.");
  } else {
    Add(line, "%s", machineHooks.stopOutcome);
  }
  WriteLine(line);
}
