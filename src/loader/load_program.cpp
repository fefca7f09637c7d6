// One load of the program: read, log, assemble into CodeArea, greet the new code with EventLoad.
#include "loader/load_program.h"

#include <algorithm>
#include <cstdio>

#include "loader/assemble.h"
#include "loader/last_good_program.h"
#include "loader/log_print.h"
#include "loader/program_file.h"
#include "loader/program_text.h"
#include "loader/program_trust.h"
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

bool CodeLineText(int line, char* text, size_t capacity) {
  if (line < 1 || capacity == 0) return false;
  size_t begin = 0;
  for (int n = 1; n < line; ++n) {
    begin = codeText.find('\n', begin);
    if (begin == std::string::npos) return false;
    ++begin;
  }
  size_t end = std::min(codeText.find('\n', begin), codeText.size());
  if (end > begin && codeText[end - 1] == '\r') --end;
  size_t length = std::min(end - begin, capacity - 1);
  codeText.copy(text, length, begin);
  text[length] = 0;
  return true;
}

// Reads the file into SourceArea; false, with SourceArea as it was, when there is nothing to load.
static bool ReadSource(char* source, ProgramRead* read, uint64_t* length, FileStamp* stamp) {
  std::string error;
  if (programFilePath.empty()) return false;  // start-up has said why
  *read = ReadTrustedProgramText(programFilePath, source, length, &error, stamp);
  if (*read == TextRefused) return false;  // said why already
  if (*read != TextNotRead) return true;
  ErrorPrint("zuno: cannot read %s: %s%s\n", programFilePath.c_str(), error.c_str(),
             ProgramPlaced() ? "; the program keeps running as it is" : "");
  return false;
}

// A load that places no code: the log's error name, the diagnostic on stderr and in the window.
static void ReportLoadError(const char* name) {
  LogPrint("err = %s\n", name);
  PrintAssemblyDiagnostic(programFilePath, name, lastAssemblyDiagnostic);
  ShowWindowNotice(AssemblyNotice(name, lastAssemblyDiagnostic));
}

LoadOutcome LoadProgram(const FileStamp* settled) {
  codeLineLookup = CodeLineAt;
  codeLineText = CodeLineText;
  rollBackAfterStop = RollBackToGoodProgram;
  char* source = reinterpret_cast<char*>(GuestBytes(SourceArea));
  ProgramRead read = TextNotRead;
  uint64_t length = 0;
  // An empty read writes only the terminating zero: the byte it replaced is put back when that
  // read is not a load, so that SourceArea stays as it was.
  char first = source[0];
  FileStamp stamp;
  if (!ReadSource(source, &read, &length, &stamp)) return ProgramNotRead;
  // Changed since it settled: a save has emptied it and is still at work.
  if (length == 0 && settled && !SameStamp(stamp, *settled)) {
    source[0] = first;
    return ProgramLeftEmpty;
  }
  LogPrint("============\n");
  LogPrint("%s\n", source);
  LogPrint("============\n");
  if (read == TextTooLong) {  // shown as far as it was read, and refused
    lastAssemblyDiagnostic = TooLongDiagnostic(length);
    ReportLoadError(TooLongErrorName);
    return ProgramLoaded;
  }
  WarnLoneCarriageReturns(programFilePath, source);
  uint64_t size = CodeAreaSize;
  KeepProvenProgram();
  const char* error = AssembleSource(TextAfterByteOrderMark(source), size);
  if (error) {
    ReportLoadError(error);
    return ProgramLoaded;
  }
  NoteNewProgram(size);
  ClearWindowNotice();  // before EventLoad: a fault there puts up its own
  StoreHostCallAddresses();
  if (size > 0) ReleaseGuestHold();
  OweSizeLine(size);
  GuestEventThunks[SlotLoad](0, 0);
  PrintOwedSizeLine();
  return ProgramLoaded;
}
