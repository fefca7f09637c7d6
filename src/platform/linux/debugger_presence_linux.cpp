// A tracer of this process, as /proc says: TracerPid in its status is not 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/debugger_presence.h"

bool DebuggerAttached() {
  int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (status < 0) return false;
  char text[4096];
  ssize_t length = read(status, text, sizeof text - 1);
  close(status);
  if (length <= 0) return false;
  text[length] = 0;
  const char* field = std::strstr(text, "\nTracerPid:");
  if (!field) return false;
  field += std::strlen("\nTracerPid:");
  while (*field == ' ' || *field == '\t') field++;
  return *field != '0';
}
