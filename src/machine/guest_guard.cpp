// Arming the guest entry, and the trap taker: which traps are guest code's, and how its call ends.
#include "machine/guest_guard.h"

#include <xmmintrin.h>

#include "machine/guest_bridge.h"
#include "platform/memory.h"
#include "platform/process.h"

// The Windows main thread's default reserve: guest programs may recurse as deeply as there.
constexpr size_t GuestStackSize = 1024 * 1024;
constexpr uint64_t FlagsTf = 0x100, FlagsDf = 0x400, FlagsAc = 0x40000;

GuestControl guestControl;
GuestStop lastGuestStop;
uint64_t guestStopCount;

void StartGuestWatchdog();

static void NoteStop(const Trap& trap) {
  lastGuestStop = {};
  lastGuestStop.cause = trap.cause;
  lastGuestStop.rip = trap.rip;
  lastGuestStop.address = trap.address;
  lastGuestStop.trapNumber = trap.trapNumber;
  lastGuestStop.errorCode = trap.errorCode;
  lastGuestStop.eventCode = guestControl.eventCode;
  lastGuestStop.eventValue = guestControl.eventValue;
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
    guestControl.stop = 1;
    return true;
  }
  if (guestControl.state != GUEST_RUNNING) return true;
  if (trap->rip == reinterpret_cast<uint64_t>(&ZunoGuestReturned)) return true;  // just returned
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

static bool TakeTrap(Trap* trap) {
  if (trap->cause == TrapInterrupt) return TakeInterrupt(trap);
  if (trap->onMainThread && trap->fromKernel && TakeProbeFault(trap)) return true;
  // A fault is guest code's only when the CPU raised it on the main thread during a guest call
  // and outside the host code that a thunk runs; anything else is a host bug.
  if (!trap->onMainThread || !trap->fromKernel || guestControl.state != GUEST_RUNNING) return false;
  NoteStop(*trap);
  return EndGuestCall(trap);
}

void ArmGuestEntry() {
  uintptr_t stackLow = MapGuardedStack(GuestStackSize);
  if (!stackLow || !InstallTrapHandler(TakeTrap)) FailFatally("Could not allocate sufficient memory.");
  guestControl.guestRsp = ((stackLow + GuestStackSize) & ~uint64_t(15)) - 32;
  guestControl.hostFsBase = MainThreadFsBase();
  guestControl.fsRepair = UserFsBaseWritable();
  guestControl.hostMxcsr = _mm_getcsr();
  asm("fnstcw %0" : "=m"(guestControl.hostFcw));
  StartGuestWatchdog();
}
