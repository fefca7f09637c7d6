// Guarded memory over mmap.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

uintptr_t MapGuardedStack(size_t size, size_t guardBelow) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  guardBelow = (guardBelow + page - 1) / page * page;
  if (guardBelow < page) guardBelow = page;
  // Inaccessible and unreserved: the guard costs address space only, and no later mapping of
  // the host can land inside it.
  size_t total = guardBelow + size + page;
  void* region = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return 0;
  uintptr_t low = reinterpret_cast<uintptr_t>(region) + guardBelow;
  if (mprotect(reinterpret_cast<void*>(low), size, PROT_READ | PROT_WRITE) != 0) {
    munmap(region, total);
    return 0;
  }
  return low;
}
