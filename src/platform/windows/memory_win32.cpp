// Fixed-address and guarded memory over VirtualAlloc, and the image's own low memory.
#include <windows.h>

#include "platform/memory.h"

// The executable image's uninitialised block right after its headers (see cmake/windows.cmake):
// it holds 0x21000-0x37FFF when the image sits at its fixed base 0x20000.
__asm__(".section .lowmem,\"bwx\"\n"
        ".globl zunoLowMemory\n"
        "zunoLowMemory: .space 0x17000\n"
        ".text\n");
extern "C" char zunoLowMemory[];
constexpr size_t LowMemorySize = 0x17000;

// The range lies inside the image's low block, which is still all zero (nothing before
// GuestMemory uses it): make it executable as well.
static bool TakeFromImage(uintptr_t address, size_t size) {
  uintptr_t low = reinterpret_cast<uintptr_t>(zunoLowMemory);
  if (address < low || address + size > low + LowMemorySize) return false;
  DWORD previous;
  return VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &previous) != 0;
}

bool MapFixedMemory(uintptr_t address, size_t size) {
  void* wanted = reinterpret_cast<void*>(address);
  void* got = VirtualAlloc(wanted, size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  if (got == wanted) return true;
  if (got) VirtualFree(got, 0, MEM_RELEASE);
  return TakeFromImage(address, size);
}

uintptr_t MapGuardedStack(size_t size, size_t guardBelow) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  size_t page = system.dwPageSize;
  if (guardBelow < page) guardBelow = page;
  void* region = VirtualAlloc(nullptr, guardBelow + size + page, MEM_RESERVE, PAGE_NOACCESS);
  if (!region) return 0;
  void* usable = static_cast<char*>(region) + guardBelow;
  if (!VirtualAlloc(usable, size, MEM_COMMIT, PAGE_READWRITE)) {
    VirtualFree(region, 0, MEM_RELEASE);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(usable);
}
