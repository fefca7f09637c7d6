// Each program placed in CodeArea is handed to gdb and LLDB through their interface for code
// made at run time: a list of in-memory objects and a function on which the debugger keeps a
// breakpoint of its own. Nothing here waits for a debugger: with none attached a registration is
// a few stores and an empty call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "loader/debug_object.h"
#include "loader/debugger_link.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"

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
[[gnu::visibility("default"), gnu::used, gnu::noinline]] void __jit_debug_register_code() {
  asm volatile("" ::: "memory");  // the debugger's breakpoint needs a call that stays
}
}

namespace {

// Where the new program's object is shown before its code is written: no code is there, so the
// debugger moves its breakpoints off CodeArea (putting back the old bytes it saved) first.
constexpr uint64_t ScratchBase = 0x10034000;
constexpr uint8_t BreakpointByte = 0xcc;

struct Link {
  jit_code_entry entry{};
  std::vector<uint8_t> object;
  bool registered = false;
  jit_code_entry scratchEntry{};
  std::vector<uint8_t> scratchObject;
  std::vector<uint8_t> placed;  // the code as assembled
  std::string folder;           // per-load copies of the text; empty until the first load
  std::string copy;             // the copy the registered object names
  unsigned loads = 0;
  bool folderFailed = false;
};
Link link;

void Tell(jit_code_entry* entry, uint32_t action) {
  __jit_debug_descriptor.relevant_entry = entry;
  __jit_debug_descriptor.action_flag = action;
  __jit_debug_register_code();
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

// A folder of the user's own for the copies: the runtime folder, else the temporary one.
bool MakeFolder() {
  if (!link.folder.empty()) return true;
  if (link.folderFailed) return false;
  const char* base = getenv("XDG_RUNTIME_DIR");
  if (!base || base[0] != '/') base = getenv("TMPDIR");
  if (!base || base[0] != '/') base = "/tmp";
  std::string pattern = std::string(base) + "/zuno-debug-XXXXXX";
  if (mkdtemp(pattern.data())) {
    link.folder = pattern;
    return true;
  }
  link.folderFailed = true;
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
  std::string folder = link.folder + "/" + std::to_string(++link.loads);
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
  if (link.folder.empty() || path.compare(0, link.folder.size(), link.folder) != 0) return;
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

}  // namespace

void PlaceProgram(const PlacedProgram& program) {
  std::string copy = CopyText(program);
  DebugObjectProgram described{program.code, program.size, ScratchBase, program.spans, program.labels, copy};
  if (link.registered) Unregister(&link.entry);
  link.scratchObject = BuildDebugObject(described, false);
  Register(&link.scratchEntry, link.scratchObject);
  Unregister(&link.scratchEntry);
  // Only a breakpoint on a raw address is still in the old code now: its saved byte would come
  // back into the new program when the debugger removes it.
  int64_t stuck = FirstBreakpoint(link.placed.data(), link.placed.size());
  if (stuck >= 0)
    fprintf(stderr,
            "zuno: a debugger breakpoint at 0x%llx stays where it is across this load and may put an old "
            "byte into the new code: delete breakpoints set on addresses (break *ADDRESS) before saving\n",
            (unsigned long long)(CodeArea + stuck));
  std::memcpy(GuestBytes(CodeArea), program.code, size_t(program.size));
  link.placed.assign(program.code, program.code + program.size);
  described.base = CodeArea;
  link.object = BuildDebugObject(described, false);
  Register(&link.entry, link.object);
  link.registered = true;
  int64_t changed = FirstChange(program.code, program.size);
  if (changed >= 0)
    fprintf(stderr, "zuno: a debugger changed the new program's code at 0x%llx: it no longer runs as assembled\n",
            (unsigned long long)(CodeArea + changed));
  RemoveCopy(link.copy);
  link.copy = copy;
}

const uint8_t* PlacedCode(uint64_t* size) {
  *size = link.placed.size();
  return link.placed.data();
}

void ForgetPlacedPrograms() {
  if (link.folder.empty()) return;
  RemoveCopy(link.copy);
  rmdir(link.folder.c_str());
}
