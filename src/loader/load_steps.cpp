#include "loader/load_steps.h"

#include "assembler/code_placement.h"
#include "loader/last_good_program.h"
#include "loader/reload_log.h"
#include "platform/log_queue.h"

static LoadResult Refuse(const LoadHooks& hooks, const LoadInput& input, const char* name,
                         const AssemblyDiagnostic& diagnostic) {
  LogLoadError(name);
  if (hooks.logAsOne) ReleaseLog(LogOut);  // the log is complete: nothing that follows waits
  if (hooks.refused) hooks.refused(name, diagnostic);
  PrintAssemblyDiagnostic(input.name, name, diagnostic);
  return LoadRefused;
}

static LoadResult RunSteps(const LoadHooks& hooks, const LoadInput& input, uint64_t* size) {
  *size = 0;
  if (hooks.echoText) LogProgramText(input.text);
  // Refused, not cut: a cut can change a number or a word.
  if (input.read == TextTooLong)
    return Refuse(hooks, input, TooLongErrorName, TooLongDiagnostic(input.length));
  WarnLoneCarriageReturns(input.name, input.text);
  AssemblyDiagnostic diagnostic;
  if (const char* error = hooks.assemble(TextAfterByteOrderMark(input.text), size, &diagnostic))
    return Refuse(hooks, input, error, diagnostic);
  if (hooks.placed && !hooks.placed(*size)) return LoadHeld;
  if (!hooks.eventLoad) {
    LogCodeSize(*size);
    return LoadRan;
  }
  OweSizeLine(*size);
  // A breakpoint in the new code may stop EventLoad for long: the echo goes out before it.
  if (hooks.logAsOne && PlacedUnderDebugger()) ReleaseLog(LogOut);
  hooks.eventLoad(*size);
  PrintOwedSizeLine();
  return LoadRan;
}

LoadResult RunLoadSteps(const LoadHooks& hooks, const LoadInput& input, uint64_t* size) {
  if (hooks.logAsOne) HoldLog(LogOut);
  LoadResult result = RunSteps(hooks, input, size);
  if (hooks.logAsOne) ReleaseLog(LogOut);
  if (!hooks.describeLater) RegisterPlacedProgram();  // after the log's lines: nothing waits for it
  return result;
}
