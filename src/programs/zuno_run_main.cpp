// zuno-run: runs a program file without a window on a simulated clock and writes what blit
// showed as a PNG (the last frame) and an animated GIF (every frame).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/command_line.h"
#include "loader/load_program.h"
#include "loader/load_steps.h"
#include "loader/program_text.h"
#include "loader/tool_outputs.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "machine/main_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "record/headless_run.h"
#include "record/input_replay.h"
#include "record/input_script.h"
#include "record/recorded_script.h"
#include "record/picture_files.h"

static const char usageText[] =
    "Usage: zuno-run [OPTIONS] [--] FILE\n"
    "       zuno-run [OPTIONS] --input RECORDING\n"
    "Assemble FILE as ZUNO loads it and run it without a window for a number of ticks\n"
    "on a simulated clock (tickCount 0 at the load, 30 ms more at every tick), then\n"
    "write what the program showed with blit. Or play back a RECORDING that\n"
    "zuno --record-input wrote: its loads, events and tick values as the window gave them,\n"
    "every frame checked against the recording and shown in the GIF at its recorded time.\n"
    "\n"
    "  --ticks N      run N ticks (default 100)\n"
    "  --png FILE     write the last frame shown as a PNG\n"
    "  --gif FILE     write every frame shown as a looping animated GIF\n"
    "                 (without --png or --gif nothing is written: the run only checks\n"
    "                 that the program does not fault or hang, and says so)\n"
    "  --scale K      K x K picture pixels per screen pixel, 1-64 (default 4)\n"
    "  --input FILE   give the events in FILE (mouse, buttons, wheel, keys) at their ticks\n"
    "                 (a script of at most 1 MiB), or play back a recording (no FILE then;\n"
    "                 --ticks N stops it after N ticks)\n"
    "  -h, --help     display this help and exit\n"
    "  --version      output version information and exit\n"
    "\n"
    "Every output is checked before the run: it must be writable, and --png and --gif must\n"
    "name two files.\n"
    "\n"
    "Exit status: 0 when the program ran to the end, 1 when FILE does not assemble (or is\n"
    "longer than 8191 bytes), 2 for usage, file and script errors, 3 when the program\n"
    "faulted or hung, 4 when a replay showed a frame that differs from the recording.\n";

static const char versionText[] = "zuno-run (ZUNO) " ZUNO_VERSION "\n";

constexpr uint32_t MaxTicks = 100000000;  // about 35 days of simulated time, short of the wrap

struct Options {
  uint32_t ticks = 100;
  bool ticksGiven = false;
  int scale = DefaultPictureScale;
  const char* png = nullptr;
  const char* gif = nullptr;
  const char* input = nullptr;
  const char* file = nullptr;
};

static int UsageError(const std::string& what) { return ToolUsageError("zuno-run", what); }

static int PrintAndSucceed(const char* text) {
  std::fputs(text, stdout);
  return 0;
}

static bool ReadCount(const char* text, unsigned long low, unsigned long high, unsigned long* value) {
  if (!*text || !std::strchr("0123456789", *text)) return false;
  char* end = nullptr;
  unsigned long number = std::strtoul(text, &end, 10);
  if (*end || number < low || number > high) return false;
  *value = number;
  return true;
}

// One option with a value; -1 when good, else the exit status.
static int ParseValueOption(int argc, char** argv, int* i, Options* options) {
  static const char* const names[] = {"--ticks", "--scale", "--png", "--gif", "--input"};
  for (const char* name : names) {
    const char* value = nullptr;
    if (!TakeValueOption(name, argc, argv, i, &value)) continue;
    if (!value) return UsageError(std::string("option '") + name + "' needs a value");
    unsigned long number = 0;
    if (!std::strcmp(name, "--ticks")) {
      if (!ReadCount(value, 0, MaxTicks, &number))
        return UsageError("--ticks needs a whole number 0-" + std::to_string(MaxTicks) + ", not '" + value + "'");
      options->ticks = uint32_t(number);
      options->ticksGiven = true;
    } else if (!std::strcmp(name, "--scale")) {
      if (!ReadCount(value, 1, MaxPictureScale, &number))
        return UsageError("--scale needs a whole number 1-" + std::to_string(MaxPictureScale) + ", not '" + value + "'");
      options->scale = int(number);
    } else if (!*value) {
      return UsageError(std::string("option '") + name + "' needs a file name");
    } else if (!std::strcmp(name, "--png")) {
      options->png = value;
    } else if (!std::strcmp(name, "--gif")) {
      options->gif = value;
    } else {
      options->input = value;
    }
    return -1;
  }
  return UsageError(std::string("unrecognized option '") + argv[*i] + "'");
}

// -1 when the options are good; otherwise the exit status to end with.
static int ParseOptions(int argc, char** argv, Options* options) {
  auto option = [&](int* i) {
    if (!std::strcmp(argv[*i], "--help") || !std::strcmp(argv[*i], "-h")) return PrintAndSucceed(usageText);
    if (!std::strcmp(argv[*i], "--version")) return PrintAndSucceed(versionText);
    return ParseValueOption(argc, argv, i, options);
  };
  int status = ParseToolArguments("zuno-run", argc, argv, option, &options->file, false);
  if (status < 0 && !options->file && !options->input) return UsageError("missing file operand");
  return status;
}

static bool ReadScriptText(const char* path, std::string* text) {
  std::string error;
  if (!ReadInputScriptFile(path, text, &error)) {
    std::fprintf(stderr, "zuno-run: cannot read %s: %s\n", path, error.c_str());
    return false;
  }
  WarnLoneCarriageReturns(path, text->c_str());
  return true;
}

static bool ParseScript(const char* path, const std::string& text, std::vector<InputEvent>* events) {
  std::string error;
  int line = 0;
  if (ParseInputScript(text, events, &line, &error)) return true;
  std::fprintf(stderr, "%s:%d: error: %s\n", path, line, error.c_str());
  return false;
}

static const Options* runOptions;

// Between the assembly and EventLoad: the outputs checked (before the run, so that a long run is
// not lost to a wrong path) and the GIF begun.
static bool PrepareOutputs(uint64_t) {
  const Options& options = *runOptions;
  ToolOutput outputs[] = {{"--png", options.png, false}, {"--gif", options.gif, false}};
  ToolInput inputs[] = {{"the program", options.file}, {"the input script", options.input}};
  if (!CheckToolOutputs("zuno-run", outputs, 2, inputs, 2)) return false;
  std::string error;
  if (options.gif && !BeginGif(options.gif, options.scale, &error)) {
    std::fprintf(stderr, "zuno-run: cannot write %s: %s\n", options.gif, error.c_str());
    return false;
  }
  return true;
}

// The program file into SourceArea and through the load steps, as the window loads it but
// without echoing its text. The exit status when it cannot be run, else -1.
static int LoadForRun(const Options& options) {
  std::string error;
  uint64_t length = 0, size = 0;
  char* source = reinterpret_cast<char*>(GuestBytes(SourceArea));
  ProgramRead read = ReadProgramText(options.file, source, &length, &error);
  if (read == TextNotRead) {
    std::fprintf(stderr, "zuno-run: cannot read %s: %s\n", options.file, error.c_str());
    return 2;
  }
  runOptions = &options;
  codeFileName = options.file;  // before the assembly: a debugger's line table names it too
  static const LoadHooks steps = {false, AssembleHeadlessProgram, nullptr, PrepareOutputs, StartHeadlessProgram};
  switch (RunLoadSteps(steps, {options.file, source, read, length}, &size)) {
    case LoadRefused: return 1;  // no picture file touched
    case LoadHeld: return 2;
    case LoadRan: break;
  }
  return -1;
}

static uint32_t progressTicks;
static bool progressShown;
static uint32_t progressShownAt;

// "ticks done of N" on a terminal, overwritten in place ten times a second; the cursor stays at
// the start of the line so that any report that follows writes over it.
static void ShowProgress(uint32_t done) {
  if (done % 16 != 0) return;  // the clock is read only now and then
  uint32_t now = TickCountNow();
  if (progressShown && now - progressShownAt < 100) return;
  progressShown = true;
  progressShownAt = now;
  std::fprintf(stderr, "zuno-run: %u of %u ticks\r", done, progressTicks);
}

static void ClearProgress() {
  if (progressShown) std::fputs("\033[K", stderr);
}

// What the run showed, written whatever way it ended. False when a file could not be written.
static bool WritePictures(const Options& options, uint32_t endClock) {
  bool written = true;
  std::string error;
  if (blitCount == 0 && (options.png || options.gif))
    std::fprintf(stderr, "zuno-run: the program never called blit; the picture is black\n");
  if (options.gif) {
    if (GifFrameCount() == 0) AddGifFrame(shownPicture, 0);
    if (!EndGif(endClock, &error)) {
      std::fprintf(stderr, "zuno-run: cannot write %s: %s\n", options.gif, error.c_str());
      written = false;
    }
  }
  if (options.png && !WriteScreenPng(options.png, shownPicture, options.scale, &error)) {
    std::fprintf(stderr, "zuno-run: cannot write %s: %s\n", options.png, error.c_str());
    written = false;
  }
  return written;
}

static void ReportUnplayed(const Options& options, const std::vector<InputEvent>& events) {
  size_t late = 0;
  for (const InputEvent& event : events) late += event.tick > options.ticks;
  if (late)
    std::fprintf(stderr, "zuno-run: %s: %zu event(s) after tick %u were not given\n", options.input,
                 late, options.ticks);
}

// What the texts of the script at `path` are named after: its folder with the separator it was
// given with, so that both hosts name them alike.
static std::string ScriptFolder(const char* path) {
  std::string folder = path;
  size_t slash = folder.find_last_of("/\\");
  return slash == std::string::npos ? "" : folder.substr(0, slash + 1);
}

// A recorded script: the window's run played back, its loads from the texts beside it, each
// frame checked against the recording.
static int Replay(const Options& options, const std::string& text) {
  std::vector<RecordedItem> items;
  std::string error;
  int line = 0;
  if (!ParseRecordedScript(text, &items, &line, &error)) {
    std::fprintf(stderr, "%s:%d: error: %s\n", options.input, line, error.c_str());
    return 2;
  }
  PrepareHeadlessRun();
  MachineHooks hooks;
  AddHeadlessHooks(&hooks);
  AddLoaderHooks(&hooks);  // a fault goes back to the last good program, as in the window
  hooks.stopOutcome = "zuno-run: events are held until the recording loads the program again.";
  hooks.reportTool = "zuno-run";
  SetMachineHooks(hooks);
  runOptions = &options;
  if (!PrepareOutputs(0)) return 2;
  ReplayResult result;
  bool played = ReplayRecording(items, ScriptFolder(options.input), options.input,
                                options.ticksGiven ? options.ticks : UINT32_MAX, &result);
  bool written = WritePictures(options, result.endClock);
  if (!played) return 2;
  if (result.differsAt) {
    std::fprintf(stderr, "zuno-run: replay differs from the recording at frame %llu (tick %u)\n",
                 (unsigned long long)result.differsAt, result.differsAtTick);
    return 4;
  }
  std::fprintf(stderr, "zuno-run: replay matches the recording: %llu frames\n", (unsigned long long)result.frames);
  return written ? 0 : 2;
}

int main(int argc, char** argv) {
  OpenMissingStandardStreams();  // before anything else is opened
  SetStandardStreamsBinary();
  ArgumentsInUtf8(&argc, &argv);
  Options options;
  int status = ParseOptions(argc, argv, &options);
  if (status >= 0) return status;
  IgnoreBrokenPipes();  // a reader of the log that went away must not cost the pictures
  std::vector<InputEvent> events;
  std::string script;
  if (options.input && !ReadScriptText(options.input, &script)) return 2;
  if (options.input && IsRecordedScript(script)) {
    if (options.file)
      return UsageError(std::string("a recorded script names its programs in its load lines: give ") +
                        options.input + " without FILE");
    return Replay(options, script);
  }
  if (!options.file) return UsageError("missing file operand");
  if (options.input && !ParseScript(options.input, script, &events)) return 2;
  PrepareHeadlessRun();
  MachineHooks hooks;
  AddHeadlessHooks(&hooks);
  hooks.stopOutcome = "zuno-run: the run ends here; the pictures hold what the program showed until then.";
  hooks.reportTool = "zuno-run";
  SetMachineHooks(hooks);
  if ((status = LoadForRun(options)) >= 0) return status;
  if (!options.png && !options.gif)
    std::fprintf(stderr, "zuno-run: no --png or --gif given: no picture is written, the run only shows "
                         "whether the program faults or hangs\n");
  progressTicks = options.ticks;
  bool ran = RunHeadlessTicks(options.ticks, events, ErrorStreamIsTerminal() ? ShowProgress : nullptr);
  ClearProgress();
  if (ran) ReportUnplayed(options, events);
  bool written = WritePictures(options, headlessClock + TickInterval);
  if (!ran) return 3;
  return written ? 0 : 2;
}
