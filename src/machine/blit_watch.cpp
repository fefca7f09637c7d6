#include "machine/blit_watch.h"

#include "machine/machine_hooks.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"

const char noBlitNotice[] =
    "nothing is shown until the program calls blit (call [0x30030], or jmp [0x30030] at its end)";

constexpr uint64_t BlitWaitNs = 1000000000;  // a second: long after any first frame

static struct {
  bool watching;  // a program was loaded and has not called blit yet
  bool hinted;    // the notice is up
  uint64_t loadedAt;
} blitWatch;

static void TakeHintDown() {
  if (blitWatch.hinted && windowNotice == noBlitNotice) ClearWindowNotice();
  blitWatch.hinted = false;
}

void WatchForFirstBlit(uint64_t now) {
  TakeHintDown();
  blitWatch.watching = true;
  blitWatch.loadedAt = now;
}

void NoteBlit() {
  blitWatch.watching = false;
  if (blitWatch.hinted) TakeHintDown();
}

void CheckForMissingBlit(uint64_t now) {
  if (!blitWatch.watching || now - blitWatch.loadedAt < BlitWaitNs) return;
  blitWatch.watching = false;
  if (!windowNotice.empty()) return;  // an error or a fault says more
  ErrorPrint("%s: the program has not called blit within a second of its load, so the window shows nothing; "
             "it shows Screen once the program calls blit (call [0x30030], or jmp [0x30030] at its end)\n",
             machineHooks.reportTool);
  if (!windowNoticeEnabled) return;  // no band wanted: nothing to present again
  blitWatch.hinted = true;
  ShowWindowNotice(noBlitNotice);
}
