// The host's protection against guest code that faults or runs on: such a call is ended, reported
// on standard output ("fault = NAME at 0xADDRESS") and standard error, and events are held back
// until a load places code again.
#pragma once
#include <cstdint>

#include "platform/guest_signals.h"

// Gives guest code its stack, and installs the trap handler and the watchdog. Fatal when the
// stack cannot be had. Called once, by FillGuestEventThunks.
void ArmGuestEntry();

// Where the guest stack ends: from guestStackFloor up to guestStackLow lies nothing but
// inaccessible address space, and the 1 MiB stack begins at guestStackLow.
extern uintptr_t guestStackFloor, guestStackLow;

// How long one guest call may run (blit included) before the watchdog ends it.
constexpr uint32_t DefaultGuestDeadlineMs = 2000;
void SetGuestDeadline(uint32_t milliseconds);
uint32_t GuestDeadline();

// Tells the watchdog that no guest call runs now, so that it sleeps on instead of waking to look.
// The main loop calls it once per pass with its latest clock reading, before the pass handles
// messages, or after its tick when it has none; it must never be called while a guest call runs. `closely`: the pass handles messages, whose guest
// calls the watchdog must see within its sight period, so its timer is set that far ahead (one
// system call). Otherwise the pass runs at most its tick, which NoteTickCallStart times, and the
// timer is set again only when the time left on it runs short: an idle pass makes no call.
void PushBackGuestWatch(uint64_t now, bool closely);

// Around the tick's guest call: the call that starts next began at `callStart` (a clock reading
// taken just before it), so the watchdog measures its deadline from there rather than from
// when it first sees it.
void NoteTickCallStart(uint64_t callStart);
void NoteTickCallEnd();

// The last ended call. cause TrapInterrupt means the deadline passed.
struct GuestStop {
  TrapCause cause;
  uint64_t rip;          // guest code's instruction pointer when it was stopped
  uint64_t address;      // SIGSEGV and SIGBUS: the data address
  uint64_t trapNumber;
  uint64_t errorCode;
  uint32_t eventCode;    // the event being delivered
  uint32_t eventValue;
  bool insideThunk;      // ended while a thunk ran host code: rip is the guest's return address
  bool trapFlagLeft;     // guest code returned or called the host with TF set: rip is the
                         // address after its call, or 0 after its ret
  uint32_t hostCode;     // the host's own code for the trap
  bool registersKnown;   // registers hold guest code's: not when the stop came inside host code
  uint64_t registers[16];  // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8-r15
  uint64_t rflags;
};
extern GuestStop lastGuestStop;
extern uint64_t guestStopCount;

// What the report of the last stop said, for whatever else shows it: the source line of the
// stopped instruction (0 when unknown), its column, and the line's text. Set by the report,
// before any rollback.
extern int lastStopLine, lastStopColumn;
extern char lastStopLineText[160];

// The host's name for what stopped the call ("SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGTRAP" on
// Linux; "EXCEPTION_ACCESS_VIOLATION" and the other exception names on Windows), or "Timeout".
const char* GuestStopName(const GuestStop& stop);
