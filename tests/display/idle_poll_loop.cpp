// The floor an idle host can reach: a bare loop that sleeps 30 ms in poll and does nothing else.
// Compared with idle zuno by tests/display/idle_cpu_compare.sh.
#include <poll.h>

int main() {
  for (;;) poll(nullptr, 0, 30);
}
