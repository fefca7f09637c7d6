// Fixed-address and guarded memory over mmap.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

bool MapFixedMemory(uintptr_t address, size_t size) {
  void* wanted = reinterpret_cast<void*>(address);
  // NOREPLACE refuses an occupied range where MAP_FIXED would silently replace it; kernels
  // before 4.17 take the address as a mere hint, hence the comparison.
  void* got = mmap(wanted, size, PROT_READ | PROT_WRITE | PROT_EXEC,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == MAP_FAILED) return false;
  if (got != wanted) {
    munmap(got, size);
    return false;
  }
  return true;
}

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
