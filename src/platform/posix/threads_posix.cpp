#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>

// Each new thread starts with SIGCONT blocked: the one thread that counts the continues
// (TakeContinuesOnThisThread) must be the one the system hands it to.
bool StartDetachedThread(std::function<void()> body) {
  sigset_t continued, before;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  pthread_sigmask(SIG_BLOCK, &continued, &before);
  bool started = true;
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}
