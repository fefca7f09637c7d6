#include "loader/log_print.h"

#include <cstdarg>
#include <cstdio>

void LogPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  // A pipe must see each line as it is written.
  std::fflush(stdout);
}
