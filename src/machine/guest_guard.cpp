// Arming the guest entry, and the trap taker: which traps are guest code's, and how its call ends.
#include "machine/guest_guard.h"

#include <xmmintrin.h>

#include "machine/guest_bridge.h"
#include "machine/guest_map.h"
#include "platform/memory.h"
#include "platform/process.h"

// The Windows main thread's default reserve: guest programs may recurse as deeply as there.
constexpr size_t GuestStackSize = 1024 * 1024;
// Inaccessible address space below the guest stack: a local buffer far larger than the stack
// faults there, before any write can reach host memory below it.
constexpr size_t GuestStackReach = size_t(256) * 1024 * 1024;
constexpr uint64_t FlagsTf = 0x100, FlagsDf = 0x400, FlagsAc = 0x40000;

GuestControl guestControl;
GuestStop lastGuestStop;
uint64_t guestStopCount;
uintptr_t guestStackFloor, guestStackLow;

void StartGuestWatchdog();

static void NoteStop(const Trap& trap) {
  lastGuestStop = {};
  lastGuestStop.cause = trap.cause;
  lastGuestStop.rip = trap.rip;
  lastGuestStop.address = trap.address;
  lastGuestStop.trapNumber = trap.trapNumber;
  lastGuestStop.errorCode = trap.errorCode;
  lastGuestStop.hostCode = trap.hostCode;
  lastGuestStop.eventCode = guestControl.eventCode;
  lastGuestStop.eventValue = guestControl.eventValue;
  lastGuestStop.registersKnown = true;
  for (int i = 0; i < 16; ++i) lastGuestStop.registers[i] = trap.registers[i];
  lastGuestStop.rflags = trap.rflags;
}

// Abandons the guest's frames: the bridge's recovery runs on the host stack of the entry routine.
static bool EndGuestCall(Trap* trap) {
  trap->rip = reinterpret_cast<uint64_t>(&ZunoGuestRecover);
  trap->rsp = guestControl.hostRsp;
  trap->rax = 1;
  trap->rflags &= ~(FlagsTf | FlagsDf | FlagsAc);  // TF left set would trap again in the recovery
  return true;
}

static bool TakeInterrupt(Trap* trap) {
  if (!trap->onMainThread || trap->interruptValue != guestControl.serial) return true;  // ended
  bool inThunkCode = trap->rip >= reinterpret_cast<uint64_t>(ZunoThunksBegin) &&
                     trap->rip < reinterpret_cast<uint64_t>(ZunoThunksEnd);
  if (guestControl.state == GUEST_IN_HOST || (guestControl.state == GUEST_RUNNING && inThunkCode)) {
    // Never unwind host code: the thunk ends the call when its C++ function returns (or, caught
    // on its way back, at the next blit; a guest that makes none is caught in its own code).
    NoteStop(*trap);
    lastGuestStop.insideThunk = true;
    lastGuestStop.registersKnown = false;  // the host function's, not guest code's
    guestControl.stop = 1;
    return true;
  }
  if (guestControl.state != GUEST_RUNNING || trap->midDispatch) return true;  // next time, maybe
  if (trap->rip == reinterpret_cast<uint64_t>(&ZunoGuestReturned)) return true;  // just returned
  // Ended already: a second interrupt, queued while the first was handled, arrives just as the
  // recovery begins, before it marks the call as over.
  if (trap->rip == reinterpret_cast<uint64_t>(&ZunoGuestRecover)) return true;
  NoteStop(*trap);
  return EndGuestCall(trap);
}

// The bridge's probes after a call: AC or the FS base left wrong by guest code. The handler's
// entry has put the FS base back already; clearing AC lets the misaligned load run again.
static bool TakeProbeFault(Trap* trap) {
  if (trap->rip == reinterpret_cast<uint64_t>(&ZunoAlignmentProbe) && trap->cause == TrapBus) {
    trap->rflags &= ~FlagsAc;
    return true;
  }
  return trap->rip == reinterpret_cast<uint64_t>(&ZunoFsProbe) && trap->cause == TrapSegmentation;
}

static bool InGuestMemory(uint64_t address, uint64_t size) {
  return address >= guestMemoryBase && address - guestMemoryBase <= GuestMemorySize - size;
}

// int3 traps with rip past itself: the report shows the int3 (0xCC, or int 3 as 0xCD 0x03).
static void PlaceBreakpoint(uint64_t rip) {
  if (InGuestMemory(rip - 1, 1) && *GuestBytes(rip - 1) == 0xCC) {
    lastGuestStop.rip = rip - 1;
  } else if (InGuestMemory(rip - 2, 2) && GuestBytes(rip - 2)[0] == 0xCD && GuestBytes(rip - 2)[1] == 3) {
    lastGuestStop.rip = rip - 2;
  }
}

// Where guest code enters a thunk: a host call it made.
static bool IsThunkEntry(uint64_t rip) {
#define ZUNO_THUNK_ENTRY(Name, ...) \
  if (rip == reinterpret_cast<uint64_t>(&Zuno##Name##Thunk)) return true;
  ZUNO_HOST_CALLS(ZUNO_THUNK_ENTRY)
#undef ZUNO_THUNK_ENTRY
  return false;
}

// A single-step trap lands after the instruction that ran with TF set. When that was the guest's
// ret, or its call of a thunk, it lands in host code: the report shows where guest code was
// instead (nothing known for a ret, the address after the call for a thunk).
static void PlaceSingleStep(const Trap& trap) {
  bool thunkEntry = IsThunkEntry(trap.rip);
  if (trap.rip != reinterpret_cast<uint64_t>(&ZunoGuestReturned) && !thunkEntry) return;
  lastGuestStop.trapFlagLeft = true;
  lastGuestStop.rip = thunkEntry ? *reinterpret_cast<const uint64_t*>(trap.rsp) : 0;
}

static bool TakeTrap(Trap* trap) {
  if (trap->cause == TrapInterrupt) return TakeInterrupt(trap);
  if (trap->onMainThread && trap->fromKernel && TakeProbeFault(trap)) return true;
  // A fault is guest code's only when the CPU raised it on the main thread during a guest call
  // and outside the host code that a thunk runs; anything else is a host bug.
  if (!trap->onMainThread || !trap->fromKernel || guestControl.state != GUEST_RUNNING) return false;
  NoteStop(*trap);
  if (trap->cause == TrapBreakpoint && trap->trapNumber == 3) PlaceBreakpoint(trap->rip);
  if (trap->cause == TrapBreakpoint && trap->trapNumber == 1) PlaceSingleStep(*trap);
  return EndGuestCall(trap);
}

void ZunoRepairAfterGuestSyscalls() {
  // Guest code that took away the region's access (mprotect) would fault at every later call.
  if (RepairTrapHandling()) {
    KeepFixedMemoryAccess(guestMemoryBase, GuestMemorySize);
    return;
  }
  EndCopyOfProcess(
      "zuno: the program made a copy of ZUNO's process (a fork system call in guest code); the "
      "copy ends as it comes back into ZUNO, which goes on in the original process.\n",
      0);
}

void ArmGuestEntry() {
  uintptr_t stackLow = MapGuardedStack(GuestStackSize, GuestStackReach);
  if (!stackLow || !InstallTrapHandler(TakeTrap)) FailFatally("Could not allocate sufficient memory.");
  guestStackLow = stackLow;
  guestStackFloor = stackLow - GuestStackReach;
  guestControl.guestRsp = ((stackLow + GuestStackSize) & ~uint64_t(15)) - 32;
  guestControl.hostFsBase = MainThreadFsBase();
  guestControl.fsRepair = UserFsBaseWritable();
  guestControl.hostMxcsr = _mm_getcsr();
  asm("fnstcw %0" : "=m"(guestControl.hostFcw));
  StartGuestWatchdog();
}
