// Fixed-address and guarded memory over VirtualAlloc, and the image's own low memory.
#include <windows.h>

#include "platform/memory.h"
#include "platform/windows/stack_guard_win32.h"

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

// Committed room below the guard page, for the exception that a touch of the guard raises.
constexpr size_t DispatchRoom = 64 * 1024;

static uintptr_t guardLow, guardHigh;  // the guard page and the room below it
static uintptr_t guardPage;
static volatile LONG guardSpent;

static bool SetGuard() {
  DWORD previous;
  return VirtualProtect(reinterpret_cast<void*>(guardPage), 1, PAGE_READWRITE | PAGE_GUARD, &previous) != 0;
}

bool InStackGuard(uintptr_t address) { return address >= guardLow && address < guardHigh; }

void NoteStackGuardSpent() { InterlockedExchange(&guardSpent, 1); }

void ZunoRearmStackGuard() {
  if (InterlockedExchange(&guardSpent, 0)) SetGuard();
}

// Inaccessible space, then (at its top, when there is room) the dispatch room and the guard
// page, then the stack, then one inaccessible page: one reservation.
uintptr_t MapGuardedStack(size_t size, size_t guardBelow) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  size_t page = system.dwPageSize;
  if (guardBelow < page) guardBelow = page;
  auto* region = static_cast<char*>(VirtualAlloc(nullptr, guardBelow + size + page, MEM_RESERVE, PAGE_NOACCESS));
  if (!region) return 0;
  char* usable = region + guardBelow;
  if (!VirtualAlloc(usable, size, MEM_COMMIT, PAGE_READWRITE)) {
    VirtualFree(region, 0, MEM_RELEASE);
    return 0;
  }
  if (!guardPage && guardBelow >= DispatchRoom + 2 * page) {
    char* room = usable - page - DispatchRoom;
    if (VirtualAlloc(room, DispatchRoom + page, MEM_COMMIT, PAGE_READWRITE)) {
      guardLow = reinterpret_cast<uintptr_t>(room);
      guardPage = reinterpret_cast<uintptr_t>(usable - page);
      guardHigh = guardPage + page;
      SetGuard();
    }
  }
  return reinterpret_cast<uintptr_t>(usable);
}
