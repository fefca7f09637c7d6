// The Windows C library's clock() counts wall time, so the process's own times are asked for.
#include <windows.h>

#include <cstdint>

#include "processor_time.h"

double ProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME t) { return (double)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime) / 1e7; };
  return seconds(kernel) + seconds(user);
}
