// The state shared between the bridge (guest_bridge.S) and the host's C++ around it. The bridge
// reaches the fields by these offsets; the static_asserts below keep both in step.
#pragma once

#define CONTROL_HOLD 0
#define CONTROL_STATE 1
#define CONTROL_STOP 2
#define CONTROL_FS_REPAIR 3
#define CONTROL_SERIAL 4
#define CONTROL_HOST_RSP 8
#define CONTROL_GUEST_RSP 16
#define CONTROL_HOST_FS 24
#define CONTROL_EVENT_CODE 32
#define CONTROL_EVENT_VALUE 36
#define CONTROL_STOP_RIP 40
#define CONTROL_HOST_MXCSR 48
#define CONTROL_ALIGNMENT_PROBE 52
#define CONTROL_HOST_FCW 60

#include "machine/event_list.h"
#include "machine/host_call_list.h"

#define GUEST_IDLE 0
#define GUEST_RUNNING 1
#define GUEST_IN_HOST 2

#ifndef __ASSEMBLER__
#include <cstddef>
#include <cstdint>

struct GuestControl {
  uint8_t hold = 1;    // events are held back (no code yet, or the last call faulted)
  uint8_t state;       // GUEST_IDLE, GUEST_RUNNING, or GUEST_IN_HOST while a thunk runs host code
  uint8_t stop;        // the watchdog asks the thunk to end the call instead of returning
  uint8_t fsRepair;    // guest code can change the FS base, so the bridge checks it
  uint32_t serial;     // counts guest calls, so that the watchdog can tell one from the next
  uint64_t hostRsp;    // the host's stack pointer inside the entry routine's frame
  uint64_t guestRsp;   // the guest stack pointer just before the call (top of stack - 32)
  uint64_t hostFsBase;
  uint32_t eventCode;  // the event being delivered
  uint32_t eventValue;
  uint64_t stopRip;    // where a call stopped inside a thunk would have gone on in guest code
  uint32_t hostMxcsr;  // the host's MXCSR, taken once: reading it per call would cost more than the call
  uint8_t alignmentProbe[8];  // read misaligned after each call: faults only while AC is set
  uint16_t hostFcw;    // the host's x87 control word, taken once like hostMxcsr
};
static_assert(offsetof(GuestControl, hold) == CONTROL_HOLD);
static_assert(offsetof(GuestControl, state) == CONTROL_STATE);
static_assert(offsetof(GuestControl, stop) == CONTROL_STOP);
static_assert(offsetof(GuestControl, fsRepair) == CONTROL_FS_REPAIR);
static_assert(offsetof(GuestControl, serial) == CONTROL_SERIAL);
static_assert(offsetof(GuestControl, hostRsp) == CONTROL_HOST_RSP);
static_assert(offsetof(GuestControl, guestRsp) == CONTROL_GUEST_RSP);
static_assert(offsetof(GuestControl, hostFsBase) == CONTROL_HOST_FS);
static_assert(offsetof(GuestControl, eventCode) == CONTROL_EVENT_CODE);
static_assert(offsetof(GuestControl, eventValue) == CONTROL_EVENT_VALUE);
static_assert(offsetof(GuestControl, stopRip) == CONTROL_STOP_RIP);
static_assert(offsetof(GuestControl, hostMxcsr) == CONTROL_HOST_MXCSR);
static_assert(offsetof(GuestControl, alignmentProbe) == CONTROL_ALIGNMENT_PROBE);
static_assert(offsetof(GuestControl, hostFcw) == CONTROL_HOST_FCW);

extern "C" {
extern GuestControl guestControl;

// Second-level entries (ZunoGuestLoad, ZunoGuestTick, ...): set the event code and value, enter
// guest code, return when it returns.
#define ZUNO_GUEST_ENTRY(Name, ...) void ZunoGuest##Name(uint32_t a, uint32_t b);
ZUNO_EVENTS(ZUNO_GUEST_ENTRY)
#undef ZUNO_GUEST_ENTRY

// What guest code calls through 0x30030, 0x30038, ... (ZunoBlitThunk, ...; Microsoft x64, from
// guest code only).
#define ZUNO_HOST_CALL_THUNK(Name, ...) void Zuno##Name##Thunk();
ZUNO_HOST_CALLS(ZUNO_HOST_CALL_THUNK)
#undef ZUNO_HOST_CALL_THUNK
extern const char ZunoThunksBegin[], ZunoThunksEnd[];  // the code of every thunk

// What each thunk calls: the machine's copy of its hook (machine/machine_hooks.h), never null.
#define ZUNO_HOST_CALL_FUNCTION(Name, field, offset, function) extern int (*function##Function)();
ZUNO_HOST_CALLS(ZUNO_HOST_CALL_FUNCTION)
#undef ZUNO_HOST_CALL_FUNCTION

// Code addresses the trap taker needs: where a guest call returns to, and where an ended call
// resumes (rsp = hostRsp, eax nonzero).
void ZunoGuestReturned();
void ZunoGuestRecover();
// The two loads after each call that fault when guest code left AC set or FS pointing at
// unmapped memory; the trap taker puts the state right and the load runs again.
void ZunoAlignmentProbe();
void ZunoFsProbe();

// Called by the bridge, with the host's state restored, after a call has been ended.
void ZunoReportGuestStop();

// Called by the bridge, with the host's state restored, after a call in which guest code made a
// system call, and in a thunk before host code runs: puts back the signal state, and ends a copy
// of the process that guest code made.
void ZunoRepairAfterGuestSyscalls();
}
#endif
