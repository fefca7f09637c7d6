// The process SDL forks to show a message box on X11 ends with its parent: killed while the box
// is up, ZUNO would otherwise leave the box behind on the screen.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/sdl/window_manager_sdl.h"

static pid_t boxParent;

static void EndWithTheParent() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != boxParent) _exit(1);  // the parent ended before the line above
}

void MessageBoxEndsWithTheProcess() {
  static bool registered;
  if (registered) return;
  registered = true;
  boxParent = getpid();
  pthread_atfork(nullptr, nullptr, EndWithTheParent);
}
