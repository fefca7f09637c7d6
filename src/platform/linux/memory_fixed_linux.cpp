// Fixed-address memory over mmap, with Linux's MAP_FIXED_NOREPLACE.
#include <sys/mman.h>

#include "platform/memory.h"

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

bool KeepFixedMemoryAccess(uintptr_t address, size_t size) {
  return mprotect(reinterpret_cast<void*>(address), size, PROT_READ | PROT_WRITE | PROT_EXEC) == 0;
}
