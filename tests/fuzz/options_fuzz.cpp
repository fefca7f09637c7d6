// The tools' option parsing under libFuzzer. The input's first byte picks the tool (zuno-as,
// zuno-run, or zuno's picture and recording options), the rest is its arguments, one a line.
// A good command line must give values in their ranges, taken from the arguments themselves, and
// the one operand; anything else ends with a usage status (or 0 after --help and --version).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "loader/command_line.h"
#include "record/capture_options.h"
#include "tool_options.h"

namespace {

struct Arguments {
  std::vector<std::string> words;
  std::vector<char*> argv;
};

// Whether `value` points into one of the arguments (a value given as --name=VALUE points inside).
bool FromArguments(const char* value, const Arguments& arguments) {
  for (size_t i = 1; i < arguments.words.size(); i++) {
    const char* word = arguments.argv[i];
    if (value >= word && value <= word + arguments.words[i].size()) return true;
  }
  return false;
}

// The operand ParseToolArguments must find: the one argument that is no option.
const char* Operand(const Arguments& arguments) {
  bool ended = false;
  for (size_t i = 1; i < arguments.words.size(); i++) {
    const std::string& word = arguments.words[i];
    if (!ended && word == "--") ended = true;
    else if (ended || word.size() < 2 || word[0] != '-') return arguments.argv[i];
  }
  return nullptr;
}

bool Asked(const Arguments& arguments, const char* word) {
  for (const std::string& argument : arguments.words)
    if (argument == word) return true;
  return false;
}

void CheckAs(const Arguments& arguments, int argc, char** argv) {
  AsOptions options{};
  int status = ParseAsOptions(argc, argv, &options);
  if (status == 0) FUZZ_CHECK(Asked(arguments, "--help") || Asked(arguments, "-h") || Asked(arguments, "--version"));
  if (status >= 0) {
    FUZZ_CHECK(status == 0 || status == 2);
    return;
  }
  FUZZ_CHECK(status == -1 && options.file && FromArguments(options.file, arguments));
  if (!Asked(arguments, "-l") && !Asked(arguments, "-o")) FUZZ_CHECK(options.file == Operand(arguments));
  if (options.listFile) FUZZ_CHECK(std::strcmp(options.listFile, "-") && FromArguments(options.listFile, arguments));
  if (options.codeFile) FUZZ_CHECK(std::strcmp(options.codeFile, "-") && FromArguments(options.codeFile, arguments));
  FUZZ_CHECK(!options.elf || options.codeFile);
}

void CheckRun(const Arguments& arguments, int argc, char** argv) {
  RunOptions options{};
  int status = ParseRunOptions(argc, argv, &options);
  if (status == 0) FUZZ_CHECK(Asked(arguments, "--help") || Asked(arguments, "-h") || Asked(arguments, "--version"));
  if (status >= 0) {
    FUZZ_CHECK(status == 0 || status == 2);
    return;
  }
  FUZZ_CHECK(status == -1 && (options.file || options.input));
  FUZZ_CHECK(options.ticks <= options.maxTicks && (options.ticksGiven || options.ticks == 100));
  FUZZ_CHECK(options.scale >= 1 && options.scale <= 64);
  for (const char* value : {options.png, options.gif, options.input})
    if (value) FUZZ_CHECK(*value && FromArguments(value, arguments));
  // An empty operand is a file that cannot be read, said so later.
  if (options.file) FUZZ_CHECK(FromArguments(options.file, arguments));
}

// zuno's picture and recording options, in the walk over its command line.
void CheckCapture(const Arguments& arguments, int argc, char** argv) {
  CaptureOptions options;
  const char* file = nullptr;
  auto option = [&](int* i) {
    int taken = TakeCaptureOption(argc, argv, i, &options);
    FUZZ_CHECK(*i < argc);
    return taken == 0 ? 2 : taken;
  };
  int status = ParseToolArguments("zuno", argc, argv, option, &file, false);
  FUZZ_CHECK(status == -1 || status == 2);
  if (status == 2) return;
  if (file) FUZZ_CHECK(FromArguments(file, arguments));
  for (const char* value : {options.record, options.captures, options.recordInput})
    if (value) FUZZ_CHECK(*value && FromArguments(value, arguments));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  static const char* const tools[] = {"zuno-as", "zuno-run", "zuno"};
  int tool = data[0] % 3;
  Arguments arguments;
  arguments.words.push_back(tools[tool]);
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = 0; at < rest.size() && arguments.words.size() < 32;) {
    size_t end = rest.find('\n', at);
    if (end == std::string::npos) end = rest.size();
    arguments.words.push_back(rest.substr(at, end - at).c_str());  // an argument ends at a zero byte
    at = end + 1;
  }
  for (std::string& word : arguments.words) arguments.argv.push_back(word.data());
  arguments.argv.push_back(nullptr);
  int argc = int(arguments.words.size());
  // The parsers may keep pointers into argv; a copy of the array keeps them from changing it.
  std::vector<char*> argv = arguments.argv;
  if (tool == 0) CheckAs(arguments, argc, argv.data());
  else if (tool == 1) CheckRun(arguments, argc, argv.data());
  else CheckCapture(arguments, argc, argv.data());
  return 0;
}
