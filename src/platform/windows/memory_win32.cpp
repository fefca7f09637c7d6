// Fixed-address and guarded memory over VirtualAlloc, and the image's own low memory.
#include <windows.h>

#include <cstring>

#include "platform/memory.h"
#include "platform/windows/stack_guard_win32.h"

// The executable image's uninitialised block right after its headers (see cmake/windows.cmake):
// it holds 0x21000-0x3FFFF when the image sits at its fixed base 0x20000, so that GuestMemory has
// no-access pages on both sides and the host's code begins well above it, at 0x40000.
// Readable and writable, with no data in the file; MapFixedMemory sets the protections at start.
__asm__(".section .lowmem,\"bw\"\n"
        ".globl zunoLowMemory\n"
        "zunoLowMemory: .space 0x1F000\n"
        ".text\n");
extern "C" char zunoLowMemory[];
constexpr size_t LowMemorySize = 0x1F000;
constexpr size_t Granularity = 0x10000;  // of VirtualAlloc's reservations

static bool fixedMemoryTaken;

static bool Protect(uintptr_t address, size_t size, DWORD protection) {
  DWORD previous;
  return VirtualProtect(reinterpret_cast<void*>(address), size, protection, &previous) != 0;
}

// The range inside the image's low block: everything else in the block becomes no-access, so that
// a guest access outside the range faults as it would on any other host. The block's content is
// zeroed here rather than trusted to the loader.
static bool TakeFromImage(uintptr_t address, size_t size) {
  uintptr_t low = reinterpret_cast<uintptr_t>(zunoLowMemory);
  if (address < low || address + size > low + LowMemorySize) return false;
  if (!Protect(low, LowMemorySize, PAGE_NOACCESS) || !Protect(address, size, PAGE_EXECUTE_READWRITE)) return false;
  std::memset(reinterpret_cast<void*>(address), 0, size);
  return true;
}

// A reservation of whole granules with one free granule below the range, committed only where
// the range lies: the rest stays no-access, as in the image.
static bool TakeFromFreeSpace(uintptr_t address, size_t size) {
  uintptr_t first = (address & ~(Granularity - 1)) - Granularity;
  uintptr_t end = (address + size + Granularity - 1) & ~(Granularity - 1);
  void* wanted = reinterpret_cast<void*>(first);
  void* got = VirtualAlloc(wanted, end - first, MEM_RESERVE, PAGE_NOACCESS);
  if (got != wanted) {
    if (got) VirtualFree(got, 0, MEM_RELEASE);
    return false;
  }
  if (VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_COMMIT, PAGE_EXECUTE_READWRITE)) return true;
  VirtualFree(got, 0, MEM_RELEASE);
  return false;
}

bool MapFixedMemory(uintptr_t address, size_t size) {
  if (fixedMemoryTaken) return false;  // the one range the process has is in use
  fixedMemoryTaken = TakeFromFreeSpace(address, size) || TakeFromImage(address, size);
  return fixedMemoryTaken;
}

// Committed room below the guard page, for the exception that a touch of the guard raises.
constexpr size_t DispatchRoom = 64 * 1024;

static uintptr_t guardLow, guardHigh;  // the guard page and the room below it
static uintptr_t guardPage;
static volatile LONG guardSpent;
uintptr_t zunoGuestStackTeb[4];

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
  // The first stack mapped is the guest's. The guard page and the room lie below it as the TEB
  // tells it, so that the system never takes a touch of the guard for a thread stack's growth.
  if (!zunoGuestStackTeb[0]) {
    zunoGuestStackTeb[0] = reinterpret_cast<uintptr_t>(usable + size);
    zunoGuestStackTeb[1] = zunoGuestStackTeb[2] = reinterpret_cast<uintptr_t>(usable);
    zunoGuestStackTeb[3] = ~uintptr_t(0);  // no exception registration: the end of the chain
  }
  return reinterpret_cast<uintptr_t>(usable);
}

bool KeepFixedMemoryAccess(uintptr_t, size_t) { return true; }
