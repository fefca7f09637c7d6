// Undoing a dead debugger's breakpoints in the host's own code, from the files the code is mapped
// from: the bytes a debugger saved when it inserted them are gone with it, but a library's or the
// executable's code is in its file as it was loaded. Everything here runs in the trap handler too:
// system calls only, no allocation, no locks.
#include "platform/linux/debugger_leftovers_linux.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

extern "C" {
// Exported from the executables by the build: debuggers find it by name, also in a stripped binary.
[[gnu::visibility("default"), gnu::used, gnu::noinline, gnu::naked]] void __jit_debug_register_code() {
  asm volatile("nop\n\tret");
}
}

namespace {

constexpr uint8_t BreakpointByte = 0xcc;

// A readable, executable mapping of a file.
struct Mapping {
  uint64_t start, end, offset, inode;
  char path[256];
};

std::atomic<bool> told;

void WriteText(const char* text) {
  for (size_t size = strlen(text); size;) {
    ssize_t written = write(STDERR_FILENO, text, size);
    if (written <= 0) return;
    text += written, size -= size_t(written);
  }
}

// Lower-case hex without leading zeros, as /proc names mappings.
char* FormatHex(uint64_t value, char* out) {
  int digits = 1;
  while (digits < 16 && (value >> (4 * digits))) ++digits;
  for (int i = 0; i < digits; ++i) out[i] = "0123456789abcdef"[(value >> (4 * (digits - 1 - i))) & 15];
  out[digits] = 0;
  return out + digits;
}

bool ReadHex(const char*& text, uint64_t* value) {
  const char* from = text;
  *value = 0;
  for (;; ++text) {
    char c = *text;
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    *value = *value << 4 | uint64_t(digit);
  }
  return text != from;
}

bool ReadDecimal(const char*& text, uint64_t* value) {
  const char* from = text;
  for (*value = 0; *text >= '0' && *text <= '9'; ++text) *value = *value * 10 + uint64_t(*text - '0');
  return text != from;
}

// One line of /proc/self/maps: "start-end perms offset major:minor inode path".
bool ReadMappingLine(const char* line, uint64_t address, Mapping* mapping) {
  uint64_t device;
  if (!ReadHex(line, &mapping->start) || *line++ != '-' || !ReadHex(line, &mapping->end) || *line++ != ' ')
    return false;
  if (address < mapping->start || address >= mapping->end) return false;
  if (line[0] != 'r' || line[2] != 'x' || line[4] != ' ') return false;
  line += 5;
  if (!ReadHex(line, &mapping->offset) || *line++ != ' ' || !ReadHex(line, &device) || *line++ != ':' ||
      !ReadHex(line, &device) || *line++ != ' ' || !ReadDecimal(line, &mapping->inode) || mapping->inode == 0)
    return false;
  while (*line == ' ') ++line;
  if (*line != '/') return false;
  size_t length = strnlen(line, sizeof mapping->path - 1);
  memcpy(mapping->path, line, length);
  mapping->path[length] = 0;
  return true;
}

// The file mapping that holds `address`, read a buffer at a time (a line too long for the buffer,
// which only a very long path makes, is skipped).
bool FindMapping(uint64_t address, Mapping* mapping) {
  int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return false;
  char buffer[8192];
  size_t held = 0;
  bool skipping = false, found = false;
  ssize_t got;
  while (!found && (got = read(maps, buffer + held, sizeof buffer - 1 - held)) > 0) {
    held += size_t(got);
    size_t lineStart = 0;
    for (size_t i = 0; i < held && !found; ++i) {
      if (buffer[i] != '\n') continue;
      buffer[i] = 0;
      if (!skipping) found = ReadMappingLine(buffer + lineStart, address, mapping);
      skipping = false;
      lineStart = i + 1;
    }
    if (lineStart == 0 && held == sizeof buffer - 1) {
      skipping = true;
      held = 0;
    } else {
      memmove(buffer, buffer + lineStart, held - lineStart);
      held -= lineStart;
    }
  }
  close(maps);
  return found;
}

// The mapped file itself, which stays what was loaded even when a newer file took its path.
int OpenMappedFile(const Mapping& mapping) {
  char name[64] = "/proc/self/map_files/";
  char* end = FormatHex(mapping.start, name + strlen(name));
  *end++ = '-';
  FormatHex(mapping.end, end);
  int file = open(name, O_RDONLY | O_CLOEXEC);
  if (file >= 0) return file;
  file = open(mapping.path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (file >= 0 && (fstat(file, &info) != 0 || info.st_ino != mapping.inode)) {
    close(file);
    return -1;
  }
  return file;
}

bool ReadFileByte(const Mapping& mapping, uint64_t address, uint8_t* byte) {
  int file = OpenMappedFile(mapping);
  if (file < 0) return false;
  bool read = pread(file, byte, 1, off_t(mapping.offset + (address - mapping.start))) == 1;
  close(file);
  return read;
}

// Code pages are read-only: written through the process's own memory file, as a debugger does.
bool WriteCodeByte(uint64_t address, uint8_t byte) {
  int memory = open("/proc/self/mem", O_RDWR | O_CLOEXEC);
  if (memory < 0) return false;
  bool written = pwrite(memory, &byte, 1, off_t(address)) == 1;
  close(memory);
  return written;
}

void TellOnce(uint64_t address, const char* path) {
  if (told.exchange(true)) return;
  char hex[17];
  FormatHex(address, hex);
  WriteText("zuno: ZUNO's own code met a breakpoint at 0x");
  WriteText(hex);
  WriteText(" (");
  WriteText(path);
  WriteText(") that a debugger left behind (it ended with its breakpoints in): the code is put back "
            "from that file and ZUNO goes on\n");
}

// Where debuggers stop the process to read what it tells them, and resume it at once.
bool IsStoppingPlace(uint64_t address) {
  return address == reinterpret_cast<uint64_t>(&__jit_debug_register_code) || address == uint64_t(_r_debug.r_brk);
}

}  // namespace

bool UndoLeftBreakpointAt(uint64_t address) {
  Mapping mapping;
  uint8_t original;
  if (!FindMapping(address, &mapping) || !ReadFileByte(mapping, address, &original)) return false;
  uint8_t now = *reinterpret_cast<const volatile uint8_t*>(address);
  if (now == original) return true;
  if (now != BreakpointByte || !WriteCodeByte(address, original)) return false;
  TellOnce(address, mapping.path);
  return true;
}

bool TakeLeftBreakpointTrap(int signal, const siginfo_t* info, ucontext_t* context) {
  greg_t* registers = context->uc_mcontext.gregs;
  if (signal != SIGTRAP || info->si_code != SI_KERNEL || registers[REG_TRAPNO] != 3) return false;
  uint64_t rip = uint64_t(registers[REG_RIP]);
  // A debugger that had put the thread back on its breakpoint when it ended: it runs from there.
  if (IsStoppingPlace(rip)) return UndoLeftBreakpointAt(rip);
  uint64_t at = rip - 1;
  Mapping mapping;
  uint8_t original;
  if (!FindMapping(at, &mapping) || !ReadFileByte(mapping, at, &original)) return false;
  if (original == BreakpointByte) return false;  // the code's own int3
  uint8_t now = *reinterpret_cast<const volatile uint8_t*>(at);
  // With the byte already as the file has it (the debugger took its breakpoint out first), only a
  // stopping place says where the int3 was: elsewhere the thread may already be back on it.
  if (now == original && !IsStoppingPlace(at)) return false;
  if (now == BreakpointByte && !WriteCodeByte(at, original)) return false;
  TellOnce(at, mapping.path);
  registers[REG_RIP] = greg_t(at);
  return true;
}
