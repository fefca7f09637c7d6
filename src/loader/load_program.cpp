// One load of the program: read, log, assemble into CodeArea, greet the new code with EventLoad.
#include "loader/load_program.h"

#include <cstdio>

#include "loader/assemble.h"
#include "loader/last_good_program.h"
#include "loader/log_print.h"
#include "loader/program_file.h"
#include "loader/program_text.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "machine/window_notice.h"

int CodeLineAt(uint32_t offset, int* column) {
  for (const CodeSpan& span : codeSpans) {
    if (offset >= span.begin && offset < span.end) {
      if (column) *column = span.column;
      return span.line;
    }
  }
  return 0;
}

static void ReadSource(char* source) {
  std::string error;
  if (programFilePath.empty()) {
    source[0] = 0;
    ErrorPrint("zuno: there is no program file; loading an empty text\n");
  } else if (!ReadProgramText("zuno", programFilePath, source, &error)) {
    ErrorPrint("zuno: cannot read %s: %s; loading an empty text\n",
                 programFilePath.c_str(), error.c_str());
  }
}

void LoadProgram() {
  codeLineLookup = CodeLineAt;
  rollBackAfterStop = RollBackToGoodProgram;
  char* source = reinterpret_cast<char*>(GuestBytes(SourceArea));
  ReadSource(source);
  LogPrint("============\n");
  LogPrint("%s\n", source);
  LogPrint("============\n");
  uint64_t size = CodeAreaSize;
  KeepProvenProgram();
  const char* error = AssembleSource(source, size);
  if (error) {
    LogPrint("err = %s\n", error);
    PrintAssemblyDiagnostic(programFilePath, error, lastAssemblyDiagnostic);
    ShowWindowNotice(AssemblyNotice(error, lastAssemblyDiagnostic));
    return;
  }
  NoteNewProgram(size);
  ClearWindowNotice();  // before EventLoad: a fault there puts up its own
  StoreHostCallAddresses();
  if (size > 0) ReleaseGuestHold();
  OweSizeLine(size);
  GuestEventThunks[SlotLoad](0, 0);
  PrintOwedSizeLine();
}
