// One load of the program: read, log, assemble into CodeArea, greet the new code with EventLoad.
#include "loader/load_program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assembler/assemble.h"
#include "assembler/code_placement.h"
#include "loader/last_good_program.h"
#include "loader/load_steps.h"
#include "loader/program_text.h"
#include "loader/program_trust.h"
#include "machine/blit_watch.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"
#include "platform/process.h"

int CodeLineAt(uint32_t offset, int* column) {
  for (const CodeSpan& span : codeSpans) {
    if (offset >= span.begin && offset < span.end) {
      if (column) *column = span.column;
      return span.line;
    }
  }
  return 0;
}

uint32_t CodeEndAt(int* line, int* column) {
  const CodeSpan* last = nullptr;
  for (const CodeSpan& span : codeSpans)
    if (span.end > span.begin && (!last || span.end >= last->end)) last = &span;
  *line = last ? last->line : 0;
  *column = last ? last->column : 0;
  return last ? last->end : 0;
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

// The window's part of the steps: the last good program kept before CodeArea changes, the notice
// of a text that placed no code, and the new code made ready for its EventLoad.
static const char* AssembleIntoCodeArea(const char* text, uint64_t* size, AssemblyDiagnostic* diagnostic) {
  *size = CodeAreaSize;
  KeepProvenProgram();
  const char* error = AssembleSource(text, *size);
  *diagnostic = lastAssemblyDiagnostic;
  return error;
}

static void ShowLoadError(const char* name, const AssemblyDiagnostic& diagnostic) {
  lastAssemblyDiagnostic = diagnostic;
  ShowWindowNotice(AssemblyNotice(name, diagnostic));
}

static void GreetNewProgram(uint64_t size) {
  NoteNewProgram(size);
  ClearWindowNotice();  // before EventLoad: a fault there puts up its own
  if (size > 0) WatchForFirstBlit(ClockNanoseconds());  // a blit in EventLoad counts
  StoreHostCallAddresses();
  if (size > 0) ReleaseGuestHold();
  GuestEventThunks[SlotLoad](0, 0);
}

static const LoadHooks windowLoad = {true, AssembleIntoCodeArea, ShowLoadError, nullptr, GreetNewProgram, true, true};

static void (*loadWatcher)(const ProgramFileRead& file);

void WatchLoads(void (*watcher)(const ProgramFileRead& file)) { loadWatcher = watcher; }

LoadOutcome LoadProgramRead(const std::string& path, const ProgramFileRead& file,
                            const FileStamp* settled) {
  // The name the fault report gives: kept here, as the request's path is the watcher's.
  static std::string codeFile;
  codeFile = path;
  codeFileName = codeFile.c_str();
  // Changed since it settled: a save has emptied it and is still at work. Changed as it was read:
  // a save is at work on it. Before the file is judged: that save's own reload judges it.
  if (settled && file.read != TextNotRead &&
      (file.changedWhileRead || (file.stamp.known && file.stamp.length == 0 && !SameStamp(file.stamp, *settled))))
    return ProgramMidSave;
  if (!AcceptTrustVerdict(file.trust)) return ProgramNotRead;
  if (file.read == TextNotRead) {
    ErrorPrint("zuno: cannot read %s: %s%s\n", path.c_str(), file.error.c_str(),
               ProgramPlaced() ? "; the program keeps running as it is" : "");
    return ProgramNotRead;
  }
  if (loadWatcher) loadWatcher(file);
  char* source = reinterpret_cast<char*>(GuestBytes(SourceArea));
  std::memcpy(source, file.text, std::min<uint64_t>(file.length, ProgramTextLimit) + 1);
  uint64_t size = 0;
  RunLoadSteps(windowLoad, {path.c_str(), source, file.read, file.length}, &size);
  return ProgramLoaded;
}

LoadOutcome LoadProgram(const std::string& path) {
  if (path.empty()) return ProgramNotRead;  // start-up has said why
  static ProgramFileRead file;
  ReadProgramFile(path, &file);
  return LoadProgramRead(path, file, nullptr);
}

void AddLoaderHooks(MachineHooks* hooks) {
  hooks->codeLineLookup = CodeLineAt;
  hooks->codeLineText = CodeLineText;
  hooks->codeEndLookup = CodeEndAt;
  hooks->rollBackAfterStop = RollBackToGoodProgram;
  hooks->afterWait = RegisterPlacedProgram;
}
