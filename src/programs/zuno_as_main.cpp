// zuno-as: assembles a program file exactly as a load would, without running it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/code_listing.h"
#include "assembler/debug_object.h"
#include "loader/command_line.h"
#include "loader/load_steps.h"
#include "loader/program_text.h"
#include "loader/tool_outputs.h"
#include "machine/guest_map.h"
#include "platform/files.h"
#include "platform/process.h"

static const char usageText[] =
    "Usage: zuno-as [OPTION]... [--] FILE\n"
    "Assemble FILE as ZUNO loads it (code at 0x34000, at most 8191 bytes of text: a longer\n"
    "FILE is refused with 'err = TooLarge')\n"
    "and print the reload log: the text between two separator lines, then\n"
    "'size = N' or 'err = NAME'. Nothing is run. With FILE -, read standard input.\n"
    "\n"
    "  --quiet      print only the result line\n"
    "  --hex        after 'size = N', print the code bytes as 'hex = ...'\n"
    "  --list       print a listing in place of the text: each line with the\n"
    "               address and bytes of its code, then the labels and the size\n"
    "  -l LISTFILE  write that listing to LISTFILE\n"
    "  -o CODEFILE  write the code bytes, as they land at 0x34000, to CODEFILE\n"
    "  --elf        write CODEFILE as an ELF object for objdump and gdb: the code at\n"
    "               0x34000 with its labels, source lines and stack frames\n"
    "  -h, --help   display this help and exit\n"
    "  --version    output version information and exit\n"
    "\n"
    "LISTFILE and CODEFILE are written only when FILE assembles.\n"
    "Exit status: 0 when FILE assembles, 1 when it does not, 2 for usage errors, a FILE\n"
    "that cannot be read or output that cannot be written.\n";

static const char versionText[] = "zuno-as (ZUNO) " ZUNO_VERSION "\n";

struct Options {
  bool quiet = false;
  bool hex = false;
  bool list = false;                  // the listing on standard output
  const char* listFile = nullptr;     // -l
  const char* codeFile = nullptr;     // -o
  bool elf = false;                   // -o writes an object, not the bare bytes
  const char* file = nullptr;
};

// Everything printed reaches standard output only here, at the latest: a full disk or a closed
// pipe must not pass for a result that was printed.
static int FinishOutput(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "zuno-as: cannot write standard output: %s\n", std::strerror(errno));
  return 2;
}

static int PrintAndSucceed(const char* text) {
  std::fputs(text, stdout);
  return FinishOutput(0);
}

// -1 when the options are good; otherwise the exit status to end with.
static int ParseOptions(int argc, char** argv, Options* options) {
  auto option = [&](int* i) {
    const char* argument = argv[*i];
    bool takesFile = !std::strcmp(argument, "-l") || !std::strcmp(argument, "-o");
    if (takesFile && *i + 1 == argc)
      return ToolUsageError("zuno-as", std::string("option '") + argument + "' needs a file name");
    if (!std::strcmp(argument, "--quiet")) options->quiet = true;
    else if (!std::strcmp(argument, "--hex")) options->hex = true;
    else if (!std::strcmp(argument, "--list")) options->list = true;
    else if (!std::strcmp(argument, "--elf")) options->elf = true;
    else if (!std::strcmp(argument, "-l")) options->listFile = argv[++*i];
    else if (!std::strcmp(argument, "-o")) options->codeFile = argv[++*i];
    else if (!std::strcmp(argument, "--help") || !std::strcmp(argument, "-h")) return PrintAndSucceed(usageText);
    else if (!std::strcmp(argument, "--version")) return PrintAndSucceed(versionText);
    else return ToolUsageError("zuno-as", std::string("unrecognized option '") + argument + "'");
    return -1;
  };
  int status = ParseToolArguments("zuno-as", argc, argv, option, &options->file);
  if (status >= 0) return status;
  // Standard output carries the log; "-l -" is the listing there, as --list.
  if (options->listFile && !std::strcmp(options->listFile, "-")) {
    options->list = true;
    options->listFile = nullptr;
  }
  if (options->codeFile && !std::strcmp(options->codeFile, "-"))
    return ToolUsageError("zuno-as", "the code bytes cannot go to standard output, which carries the log");
  if (options->elf && !options->codeFile) return ToolUsageError("zuno-as", "option '--elf' needs -o CODEFILE");
  return -1;
}

// Writes `size` bytes to the file at `path`, replacing its content; false, with the reason on
// stderr, when that fails. A failed file is left as it is: the path may name a device.
static bool WriteOutputFile(const char* path, const void* data, size_t size) {
  FILE* file = OpenFile(path, "wb");
  bool written = file && std::fwrite(data, 1, size, file) == size;
  int error = errno;
  if (file && std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return true;
  std::fprintf(stderr, "zuno-as: cannot write %s: %s\n", path, std::strerror(error));
  return false;
}

static void PrintHex(const uint8_t* code, uint64_t size) {
  std::string hex = "hex = ";
  static const char digits[] = "0123456789abcdef";
  for (uint64_t i = 0; i < size; i++) {
    hex += digits[code[i] >> 4];
    hex += digits[code[i] & 15];
  }
  std::printf("%s\n", hex.c_str());
}

// The name that messages give standard input by.
static const char stdinName[] = "<stdin>";

// How far the rest of standard input is counted for the message of a text that is too long.
constexpr uint64_t StdinCountLimit = 64ull << 20;

// Standard input as ReadProgramText reads a file: at most ProgramTextLimit bytes, and the length
// of all of it.
static ProgramRead ReadStandardInput(char* text, uint64_t* length, std::string* error) {
  size_t count = std::fread(text, 1, ProgramTextLimit, stdin);
  text[count] = 0;
  *length = count;
  char rest[4096];
  size_t got = 0;
  while (count == ProgramTextLimit && *length <= StdinCountLimit &&
         (got = std::fread(rest, 1, sizeof rest, stdin)) > 0)
    *length += got;
  if (std::ferror(stdin)) {
    *error = std::strerror(errno);
    text[0] = 0;
    return TextNotRead;
  }
  return *length > ProgramTextLimit ? TextTooLong : TextRead;
}

// What the load steps need of the options and give back, for zuno-as's hooks.
static struct {
  const Options* options;
  ToolOutput* outputs;
  uint8_t code[CodeAreaSize];
  std::vector<CodeSpan> spans;
  std::vector<CodeLabel> labels;
  std::string listed;
  const char* assembled;  // the text the assembler took, for the listing
  int status;
} run;

static bool Listing() { return run.options->list || run.options->listFile; }
static bool Described() { return Listing() || run.options->elf; }  // spans and labels wanted

static const char* AssembleToBuffer(const char* text, uint64_t* size, AssemblyDiagnostic* diagnostic) {
  run.assembled = text;
  *size = CodeAreaSize;
  return AssembleText(text, CodeArea, run.code, sizeof run.code, *size, diagnostic,
                      Described() ? &run.spans : nullptr, Described() ? &run.labels : nullptr);
}

// The output files are written only when FILE assembles; the error name reaches standard output
// before its position reaches standard error, as a reader of both streams expects.
static void Refused(const char*, const AssemblyDiagnostic&) {
  RemoveCreatedOutputs(run.outputs, 2);
  run.status = FinishOutput(1);
}

// The listing, in place of the text, before the size line.
static bool Placed(uint64_t size) {
  if (!Listing()) return true;
  run.listed = FormatListing(run.assembled, CodeArea, run.code, size, CodeAreaSize, run.spans, run.labels);
  if (run.options->list) {
    std::fputs(run.listed.c_str(), stdout);
    std::fflush(stdout);
  }
  return true;
}

int main(int argc, char** argv) {
  OpenMissingStandardStreams();  // before anything else is opened
  SetStandardStreamsBinary();
  ArgumentsInUtf8(&argc, &argv);
  Options options;
  int status = ParseOptions(argc, argv, &options);
  if (status >= 0) return status;
  static char text[ProgramTextLimit + 1];
  std::string error;
  bool fromStdin = !std::strcmp(options.file, "-");
  const char* name = fromStdin ? stdinName : options.file;
  uint64_t length = 0;
  ProgramRead read = fromStdin ? ReadStandardInput(text, &length, &error)
                               : ReadProgramText(options.file, text, &length, &error);
  if (read == TextNotRead) {
    std::fprintf(stderr, "zuno-as: cannot read %s: %s\n", name, error.c_str());
    return 2;
  }
  // Before anything is printed: a wrong path must not follow a "size = N" that looks like success.
  ToolOutput outputs[] = {{"-l", options.listFile, false}, {"-o", options.codeFile, false}};
  ToolInput program = {"the program", fromStdin ? nullptr : options.file};
  if (!CheckToolOutputs("zuno-as", outputs, 2, &program, 1)) return 2;
  run.options = &options;
  run.outputs = outputs;
  LoadHooks steps = {!options.quiet && !options.list, AssembleToBuffer, Refused, Placed, nullptr};
  uint64_t size = 0;
  if (RunLoadSteps(steps, {name, text, read, length}, &size) == LoadRefused) return run.status;
  if (options.hex) PrintHex(run.code, size);
  status = FinishOutput(0);
  if (options.listFile && !WriteOutputFile(options.listFile, run.listed.data(), run.listed.size())) status = 2;
  if (options.codeFile && options.elf) {
    std::vector<uint8_t> object =
        BuildDebugObject({run.code, size, CodeArea, &run.spans, &run.labels, SourcePathForDebugger(name)}, true);
    if (!WriteOutputFile(options.codeFile, object.data(), object.size())) status = 2;
  } else if (options.codeFile && !WriteOutputFile(options.codeFile, run.code, size_t(size))) {
    status = 2;
  }
  return status;
}
