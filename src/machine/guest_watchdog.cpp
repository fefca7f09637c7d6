// The watchdog: a thread that interrupts a guest call which has run past the deadline. The
// guest entry pays only for counting its calls; the watchdog samples that count.
//
// It samples only when a wake timer goes off. While no call runs it sets the timer one sight
// period ahead; the main loop, which runs no call while it does so, keeps pushing the timer back,
// so that an idle host never wakes the watchdog, yet a call is seen within one period of its
// start, since nothing else can push the timer while the call runs. An idle pass runs only its
// tick, and the tick's start is noted: the watchdog measures that call from there however late it
// first sees it, so for idle passes the main loop keeps the timer far ahead and sets it again only
// once in a long while, not in every pass.
//
// Time in which the process is stopped (SIGSTOP, Ctrl+Z, a debugger) is not time the call ran,
// however short or long the stops: the deadline counts the call's run time, sample by sample.
// Between two samples that come on time it counts the wall time, unless the process was
// continued (SIGCONT) in between, which only a stop explains: then the main thread's processor
// time. A stop holds the watchdog too, so a sample due during it comes late; for a late sample
// only the processor time counts at once, and the rest of its wall time only when the next
// sample shows that no continue came meanwhile (a busy machine delayed it, not a stop). A sample
// later than any such delay (a debugger held the process) counts its processor time only. A
// guest waiting in a system call of its own uses no processor time, but its samples come on time.
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"
#include "machine/machine_hooks.h"
#include "platform/guest_signals.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/wake_timer.h"

static std::atomic<uint32_t> guestDeadlineMs{DefaultGuestDeadlineMs};

constexpr uint64_t Millisecond = 1000000;

// How late a call may be first seen, and how often a stopped call is interrupted again.
static uint32_t SightPeriod(uint32_t deadline) { return std::clamp(deadline / 10, 1u, 50u); }

// How far ahead idle passes set the timer: it need only go off before the deadline of a tick that
// hangs, which is timed from its noted start.
static uint32_t IdleLead(uint32_t deadline) { return std::clamp(deadline / 2, SightPeriod(deadline), 1000u); }

// Idle passes set the timer again once less than this is left on it: more than the longest wait
// of a pass (one tick interval) and the pass's own work.
constexpr uint64_t ShortLeadNs = 60 * Millisecond;

// A sample this much later than it was due is on time: a timer's usual lateness.
constexpr uint64_t OnTimeNs = 5 * Millisecond;
// How soon the wall time of a late sample is confirmed by the next one.
constexpr uint32_t HeldCheckMs = 10;
// A sample this much later than it was due followed a stop, whatever else it shows.
constexpr uint64_t StoppedNs = 250 * Millisecond;

// When the wake timer was last set to go off (a reading taken before it was set, plus its time).
static std::atomic<uint64_t> wakeDue;

// The noted start of the tick's call: the call with serial tickCallSerial (0: none noted), and
// the main thread's processor time then.
static std::atomic<uint32_t> tickCallSerial;
static std::atomic<uint64_t> tickCallStart;
static std::atomic<uint64_t> tickCallProcessorStart;
static std::atomic<uint64_t> tickCallContinues;

static void SetWakeTimerFrom(uint64_t now, uint32_t milliseconds) {
  wakeDue.store(now + milliseconds * Millisecond, std::memory_order_relaxed);
  SetWakeTimer(milliseconds);
}

void SetGuestDeadline(uint32_t milliseconds) {
  guestDeadlineMs.store(milliseconds);
  SetWakeTimerFrom(ClockNanoseconds(), 0);  // the watchdog plans again with the new period
}

uint32_t GuestDeadline() { return guestDeadlineMs.load(); }

void PushBackGuestWatch(uint64_t now, bool closely) {
  uint32_t deadline = GuestDeadline();
  if (closely) {
    SetWakeTimerFrom(now, SightPeriod(deadline));
  } else if ((int64_t)(wakeDue.load(std::memory_order_relaxed) - now) < (int64_t)ShortLeadNs) {
    SetWakeTimerFrom(now, IdleLead(deadline));
  }
}

void NoteTickCallStart(uint64_t callStart) {
  tickCallStart.store(callStart, std::memory_order_relaxed);
  tickCallProcessorStart.store(MainThreadProcessorNanoseconds(), std::memory_order_relaxed);
  tickCallContinues.store(ProcessContinueCount(), std::memory_order_relaxed);
  uint32_t serial = __atomic_load_n(&guestControl.serial, __ATOMIC_RELAXED) + 1;
  tickCallSerial.store(serial ? serial : 1, std::memory_order_release);
}

void NoteTickCallEnd() { tickCallSerial.store(0, std::memory_order_release); }


// The samples of one call, and its run time so far.
struct CallWatch {
  uint64_t ran;            // the run time counted
  uint64_t last, lastProcessor;  // the last sample: wall clock, main thread's processor time
  uint64_t lastContinues;  // and the count of continues then
  uint64_t held;           // the wall time of a late sample beyond its processor time, not counted yet
  uint64_t heldContinues;  // the count of continues before that sample
};

// Takes the sample at `now`, due at `due`, and returns its share of the run time.
static uint64_t TakeSample(CallWatch& watch, uint64_t now, uint64_t processor, uint64_t continues, uint64_t due) {
  uint64_t share = 0;
  if (watch.held && continues == watch.heldContinues) share += watch.held;  // no stop: count it
  watch.held = 0;
  uint64_t wall = (int64_t)(now - watch.last) > 0 ? now - watch.last : 0;
  // Never more than the wall time: Windows adds processor time up in steps of a clock tick.
  uint64_t ran = (int64_t)(processor - watch.lastProcessor) > 0 ? processor - watch.lastProcessor : 0;
  ran = std::min(ran, wall);
  int64_t late = (int64_t)(now - due);
  if (continues != watch.lastContinues) {
    share += ran;  // stopped and continued in between: a stop that ended before the sample was due
  } else if (late <= (int64_t)OnTimeNs) {
    share += wall;
  } else {
    share += ran;
    if (late < (int64_t)StoppedNs && wall > ran) {
      watch.held = wall - ran;
      watch.heldContinues = watch.lastContinues;
    }
  }
  watch.last = now;
  watch.lastProcessor = processor;
  watch.lastContinues = continues;
  return share;
}

// The watch of the call `serial`, first seen at `now`: the tick's noted start is its first
// sample, so that it counts from there; any other call is seen within a sight period of its
// start, and counts from now.
static CallWatch FirstSight(uint32_t serial, uint64_t now, uint64_t processor, uint64_t continues, uint64_t due) {
  CallWatch watch = {0, now, processor, continues, 0, 0};
  if (tickCallSerial.load(std::memory_order_acquire) != serial) return watch;
  CallWatch fromStart = {0, tickCallStart.load(std::memory_order_relaxed),
                         tickCallProcessorStart.load(std::memory_order_relaxed),
                         tickCallContinues.load(std::memory_order_relaxed), 0, 0};
  fromStart.ran = TakeSample(fromStart, now, processor, continues, due);
  return fromStart;
}

// Guest code ended the main thread by a system call of its own: the call never returns, and
// without that thread nothing draws, loads or handles the window. End the process, with a word.
[[noreturn]] static void EndWithoutMainThread() {
  ErrorPrint("%s: the program ended ZUNO's main thread (an exit system call in guest code); "
             "ZUNO cannot go on without it and ends.\n",
             machineHooks.reportTool);
  EndProcess(1);
}

// How many deadlines a stop may go undelivered. The main thread can be where no stop reaches
// it: in a system call the guest made itself (Sleep(INFINITE) on Windows), or with the
// watchdog's signal blocked by guest code. Nothing draws, loads or handles the window meanwhile.
constexpr uint32_t UndeliveredStopDeadlines = 3;
// And never sooner than this: with a short deadline (tests use a few milliseconds) a stop that
// a busy machine delivers late is not a stuck call.
constexpr uint32_t UndeliveredStopMinimumMs = 2000;

[[noreturn]] static void EndWithStuckCall(uint32_t tried) {
  ErrorPrint(
      "%s: the program is stuck where ZUNO cannot stop it (a system call made by guest code, "
      "or its own code outside guest memory) and still runs %u ms after it was first stopped; "
      "ZUNO cannot go on without its main thread and ends.\n",
      machineHooks.reportTool, tried);
  EndProcess(1);
}

static void WatchGuest() {
  TakeContinuesOnThisThread();  // counted before this thread samples again after a stop
  bool seen = false;
  uint32_t seenSerial = 0, stopTries = 0;
  uint64_t tried = 0;
  CallWatch watch = {};
  for (;;) {
    WaitWakeTimer();
    uint64_t now = ClockNanoseconds();
    uint64_t due = wakeDue.load(std::memory_order_relaxed);
    uint32_t deadline = GuestDeadline();
    uint32_t period = SightPeriod(deadline);
    uint8_t state = __atomic_load_n(&guestControl.state, __ATOMIC_ACQUIRE);
    uint32_t serial = __atomic_load_n(&guestControl.serial, __ATOMIC_ACQUIRE);
    if (state == GUEST_IDLE) {
      seen = false;
      SetWakeTimerFrom(now, period);
      continue;
    }
    uint64_t processor = MainThreadProcessorNanoseconds();
    uint64_t continues = ProcessContinueCount();
    if (!seen || serial != seenSerial) {
      seen = true;
      stopTries = 0;
      seenSerial = serial;
      tried = 0;
      watch = FirstSight(serial, now, processor, continues, due);
    } else {
      uint64_t share = TakeSample(watch, now, processor, continues, due);
      watch.ran += share;
      if (stopTries) tried += share;
    }
    uint64_t ran = watch.ran;
    // The deadline and one more millisecond: the noted start is read just before the call.
    uint64_t limit = (deadline + 1) * Millisecond;
    if (ran >= limit) {
      // Again every period until the call has ended. Given up after enough tries and run time
      // since the first, so that a stop of the whole process never counts; a call inside a host
      // function ends when that returns.
      ++stopTries;
      uint32_t giveUp = std::max(UndeliveredStopDeadlines * deadline, UndeliveredStopMinimumMs);
      if (state == GUEST_RUNNING && stopTries > giveUp / period && tried > giveUp * Millisecond) {
        EndWithStuckCall((uint32_t)(tried / Millisecond));
      }
      if (!InterruptMainThread(serial)) EndWithoutMainThread();
      SetWakeTimerFrom(now, period);
    } else {
      uint32_t left = (uint32_t)((limit - ran + Millisecond - 1) / Millisecond);
      // A late sample's wall time waits for the next sample: soon, so that a busy machine delays
      // the stop little beyond its own lateness, yet late enough for the handler of a continue to
      // have run on a busy machine.
      SetWakeTimerFrom(now, std::min(watch.held ? HeldCheckMs : period, left));
    }
  }
}

void StartGuestWatchdog() {
  if (!CreateWakeTimer()) FailFatally("Could not allocate sufficient memory.");
  PushBackGuestWatch(ClockNanoseconds(), true);
  if (!StartDetachedThread(WatchGuest)) FailFatally("Could not allocate sufficient memory.");
}
