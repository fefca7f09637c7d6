// Preloaded into zuno.exe by the Wine window test (tests/windows): mends one defect of Debian's
// Wine 8.0 (8.0~repack-4), so that the test sees on screen what a user of Windows sees.
//
// Debian's patch warnings/uninitialized-variables.patch rewrote X11DRV_GetDC in winex11 so that
// the DC of a child window that has no X window of its own (the SubWindow) gets no X drawable at
// all instead of its top-level window's. Wine shows the Direct3D picture of such a child by
// copying it from an offscreen X window into that drawable, so the copy fails and the real window
// stays black where the picture should be. GDI is not hit: it draws into the top-level window's
// surface.
//
// The compiled form of the broken tail (the loop found no ancestor with an X window) is
//   mov 0x38(%rsp),%rax; cmp %r14,%rax; jne <offset the rectangle>; jmp <send>
// with %r14 holding the top-level window's drawable; the mended one is what Wine's own source
// does there: take the top-level window's drawable and send.
//   mov %r14,0x38(%rsp); jmp <send>
// Any other winex11 (fixed, or built otherwise) lacks the byte pattern and is left alone.
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

const unsigned char brokenTail[] = {0x48, 0x8b, 0x44, 0x24, 0x38, 0x4c, 0x39, 0xf0,
                                    0x0f, 0x85, 0x4b, 0xff, 0xff, 0xff, 0xeb, 0xb4};
// The jump goes back as far as the original's last one: 0x43 bytes from its own end.
const unsigned char mendedTail[] = {0x4c, 0x89, 0x74, 0x24, 0x38, 0xeb, 0xbd};

struct CodeRange {
  ElfW(Addr) base;
  unsigned char* start;
  size_t size;
};

int FindCode(dl_phdr_info* info, size_t, void* data) {
  CodeRange* range = static_cast<CodeRange*>(data);
  if (info->dlpi_addr != range->base) return 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type == PT_LOAD && (header.p_flags & PF_X)) {
      range->start = reinterpret_cast<unsigned char*>(info->dlpi_addr + header.p_vaddr);
      range->size = header.p_memsz;
      return 1;
    }
  }
  return 0;
}

void MendChildDc(void* library) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) return;
  CodeRange range{map->l_addr, nullptr, 0};
  dl_iterate_phdr(FindCode, &range);
  if (!range.start) return;
  auto* tail = static_cast<unsigned char*>(memmem(range.start, range.size, brokenTail, sizeof brokenTail));
  if (!tail) return;
  auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  auto* first = reinterpret_cast<unsigned char*>(reinterpret_cast<ElfW(Addr)>(tail) & ~(page - 1));
  size_t length = size_t(tail + sizeof mendedTail - first);
  if (mprotect(first, length, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return;
  memcpy(tail, mendedTail, sizeof mendedTail);
  mprotect(first, length, PROT_READ | PROT_EXEC);
}

}  // namespace

// Wine loads winex11's Unix side with dlopen; the mend follows right after.
extern "C" void* dlopen(const char* file, int mode) noexcept {
  using Open = void* (*)(const char*, int);
  static Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  void* library = next(file, mode);
  size_t length = file ? strlen(file) : 0;
  const char name[] = "/winex11.so";
  if (library && length >= sizeof name - 1 && strcmp(file + length - (sizeof name - 1), name) == 0)
    MendChildDc(library);
  return library;
}
