// Each program placed in CodeArea is handed to gdb and LLDB through their interface for code
// made at run time: a list of in-memory objects and a function on which the debugger keeps a
// breakpoint of its own. Nothing here waits for a debugger: with none attached a registration is
// a few stores and an empty call.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assembler/debug_object.h"
#include "assembler/code_placement.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "machine/placed_code.h"
#include "platform/debugger_presence.h"
#include "platform/linux/debugger_leftovers_linux.h"

// The names and layout the debuggers look for (exported from the executables by the build).
extern "C" {
struct jit_code_entry {
  jit_code_entry* next_entry;
  jit_code_entry* prev_entry;
  const char* symfile_addr;
  uint64_t symfile_size;
};
struct jit_descriptor {
  uint32_t version;
  uint32_t action_flag;  // 1: register relevant_entry, 2: unregister it
  jit_code_entry* relevant_entry;
  jit_code_entry* first_entry;
};
[[gnu::visibility("default"), gnu::used]] jit_descriptor __jit_debug_descriptor = {1, 0, nullptr, nullptr};
}

namespace {

// Where the new program's object is shown before its code is written: no code is there, so the
// debugger moves its breakpoints off CodeArea (putting back the old bytes it saved) first.
constexpr uint64_t ScratchBase = 0x10034000;
constexpr uint8_t BreakpointByte = 0xcc;

struct DebuggerView {
  jit_code_entry entry{};
  std::vector<uint8_t> object;
  bool registered = false;
  jit_code_entry scratchEntry{};
  std::vector<uint8_t> scratchObject;
  std::string folder;           // per-load copies of the text; empty until the first load
  std::string copy;             // the copy the registered object names
  unsigned loads = 0;
  bool folderFailed = false;
  PlacedProgram pending{};  // placed without a debugger watching, not yet described
  bool hasPending = false;
  bool placedWatched = false;  // the last placement had a debugger watching
};
DebuggerView debugger;

bool DebuggerWatches();

void Tell(jit_code_entry* entry, uint32_t action) {
  __jit_debug_descriptor.relevant_entry = entry;
  __jit_debug_descriptor.action_flag = action;
  // A breakpoint there with no debugger attached is one a killed debugger left: it is put back
  // first, and while it cannot be, the function (which does nothing) is not called.
  uint64_t function = reinterpret_cast<uint64_t>(&__jit_debug_register_code);
  if (DebuggerWatches() && !DebuggerAttached()) UndoLeftBreakpointAt(function);
  if (!DebuggerWatches() || DebuggerAttached()) __jit_debug_register_code();
  __jit_debug_descriptor.action_flag = 0;
}

void Register(jit_code_entry* entry, const std::vector<uint8_t>& object) {
  entry->symfile_addr = reinterpret_cast<const char*>(object.data());
  entry->symfile_size = object.size();
  entry->prev_entry = nullptr;
  entry->next_entry = __jit_debug_descriptor.first_entry;
  if (entry->next_entry) entry->next_entry->prev_entry = entry;
  __jit_debug_descriptor.first_entry = entry;
  Tell(entry, 1);
}

void Unregister(jit_code_entry* entry) {
  if (entry->prev_entry) entry->prev_entry->next_entry = entry->next_entry;
  else __jit_debug_descriptor.first_entry = entry->next_entry;
  if (entry->next_entry) entry->next_entry->prev_entry = entry->prev_entry;
  Tell(entry, 2);
}

// Removes the copies of processes that ended without removing theirs (killed, or ended by a
// path that runs nothing on its way out): folders "zuno-debug-PID-*" of the user's own whose
// process is gone, each holding numbered folders of one file.
void RemoveStaleCopies(const char* base) {
  DIR* folder = opendir(base);
  if (!folder) return;
  std::string prefix = "zuno-debug-";
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    long pid = strtol(name.c_str() + prefix.size(), nullptr, 10);
    struct stat info;
    std::string path = std::string(base) + "/" + name;
    if (pid <= 0 || kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
    DIR* loads = opendir(path.c_str());
    while (dirent* load = loads ? readdir(loads) : nullptr) {
      if (load->d_name[0] == '.') continue;
      std::string loadPath = path + "/" + load->d_name;
      DIR* files = opendir(loadPath.c_str());
      while (dirent* file = files ? readdir(files) : nullptr)
        if (file->d_name[0] != '.') unlink((loadPath + "/" + file->d_name).c_str());
      if (files) closedir(files);
      rmdir(loadPath.c_str());
    }
    if (loads) closedir(loads);
    rmdir(path.c_str());
  }
  closedir(folder);
}

// A folder of the user's own for the copies: in the runtime folder, else the temporary one.
bool MakeFolder() {
  if (!debugger.folder.empty()) return true;
  if (debugger.folderFailed) return false;
  const char* base = getenv("XDG_RUNTIME_DIR");
  if (!base || base[0] != '/') base = getenv("TMPDIR");
  if (!base || base[0] != '/') base = "/tmp";
  RemoveStaleCopies(base);
  std::string pattern = std::string(base) + "/zuno-debug-" + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data())) {
    debugger.folder = pattern;
    return true;
  }
  debugger.folderFailed = true;
  fprintf(stderr, "zuno: cannot make a folder in %s for the debugger's copies of the program: %s\n", base,
          strerror(errno));
  return false;
}

// The base name of `path`, which `break NAME:LINE` matches.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A copy of exactly the text that was assembled, at a path of its own: a debugger keeps a file's
// text per path, so a path reused across loads would show the old program's lines.
std::string CopyText(const PlacedProgram& program) {
  if (!MakeFolder()) return program.fileName;
  std::string folder = debugger.folder + "/" + std::to_string(++debugger.loads);
  std::string path = folder + "/" + BaseName(program.fileName);
  if (mkdir(folder.c_str(), 0700) != 0) return program.fileName;
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = file >= 0;
  size_t length = strlen(program.text);
  if (written) written = write(file, program.text, length) == ssize_t(length);
  if (file >= 0) close(file);
  return written ? path : program.fileName;
}

void RemoveCopy(const std::string& path) {
  if (debugger.folder.empty() || path.compare(0, debugger.folder.size(), debugger.folder) != 0) return;
  unlink(path.c_str());
  rmdir(path.substr(0, path.find_last_of('/')).c_str());
}

// The first offset at which CodeArea holds a breakpoint byte that `expected` does not: a
// debugger's breakpoint still inserted there.
int64_t FirstBreakpoint(const uint8_t* expected, uint64_t size) {
  const uint8_t* code = GuestBytes(CodeArea);
  for (uint64_t i = 0; i < size; i++)
    if (code[i] == BreakpointByte && expected[i] != BreakpointByte) return int64_t(i);
  return -1;
}

// The first offset at which CodeArea differs from `expected` other than by a breakpoint byte.
int64_t FirstChange(const uint8_t* expected, uint64_t size) {
  const uint8_t* code = GuestBytes(CodeArea);
  for (uint64_t i = 0; i < size; i++)
    if (code[i] != expected[i] && code[i] != BreakpointByte) return int64_t(i);
  return -1;
}

// A debugger that reads these objects keeps a breakpoint on the registration function while
// the process runs: its first byte is then the breakpoint's.
bool DebuggerWatches() {
  return *reinterpret_cast<const volatile uint8_t*>(&__jit_debug_register_code) == BreakpointByte;
}

// With a debugger watching, its breakpoints are moved off the old code (by the new program's
// object shown at a scratch address) before the new bytes are written, and put into the new code
// by the object registered after: none puts a saved old byte back into new code.
void MoveBreakpointsAway(DebugObjectProgram described) {
  described.base = ScratchBase;
  debugger.scratchObject = BuildDebugObject(described, false);
  Register(&debugger.scratchEntry, debugger.scratchObject);
  Unregister(&debugger.scratchEntry);
  // Only a breakpoint on a raw address is still in the old code now: its saved byte would come
  // back into the new program when the debugger removes it.
  uint64_t placedSize = 0;
  const uint8_t* placed = PlacedCode(&placedSize);
  int64_t stuck = FirstBreakpoint(placed, placedSize);
  if (stuck >= 0)
    fprintf(stderr,
            "zuno: a debugger breakpoint at 0x%llx stays where it is across this load and may put an old "
            "byte into the new code: delete breakpoints set on addresses (break *ADDRESS) before saving\n",
            (unsigned long long)(CodeArea + stuck));
}

// The object of the program now in CodeArea, registered in place of the last one's (already
// unregistered).
void RegisterObject(const DebugObjectProgram& described) {
  debugger.object = BuildDebugObject(described, false);
  Register(&debugger.entry, debugger.object);
  debugger.registered = true;
}

}  // namespace

void PlaceProgram(const PlacedProgram& program) {
  bool watched = DebuggerWatches() && DebuggerAttached();
  debugger.placedWatched = watched;
  if (!watched) {
    // Nobody reads the object now: it is made once the load is over (RegisterPlacedProgram), so
    // that EventLoad and the load's log lines do not wait for it.
    std::memcpy(GuestBytes(CodeArea), program.code, size_t(program.size));
    NotePlacedCode(program.code, program.size);
    debugger.pending = program;
    debugger.hasPending = true;
    return;
  }
  debugger.hasPending = false;
  // With a debugger the object names a copy that stays as it is.
  std::string source = CopyText(program);
  DebugObjectProgram described{program.code, program.size, CodeArea, program.spans, program.labels, source};
  if (debugger.registered) Unregister(&debugger.entry);
  MoveBreakpointsAway(described);
  std::memcpy(GuestBytes(CodeArea), program.code, size_t(program.size));
  NotePlacedCode(program.code, program.size);
  RegisterObject(described);
  int64_t changed = FirstChange(program.code, program.size);
  if (changed >= 0)
    fprintf(stderr, "zuno: a debugger changed the new program's code at 0x%llx: it no longer runs as assembled\n",
            (unsigned long long)(CodeArea + changed));
  RemoveCopy(debugger.copy);
  debugger.copy = source;
}

// Without a debugger the object names the program file itself, which holds what was assembled
// (a debugger attached later reads it).
void RegisterPlacedProgram() {
  if (!debugger.hasPending) return;
  debugger.hasPending = false;
  const PlacedProgram& program = debugger.pending;
  if (debugger.registered) Unregister(&debugger.entry);
  RegisterObject({program.code, program.size, CodeArea, program.spans, program.labels,
                  SourcePathForDebugger(program.fileName.c_str())});
  RemoveCopy(debugger.copy);
  debugger.copy.clear();
}

bool PlacedUnderDebugger() { return debugger.placedWatched; }
