// What the fault line calls a stopped call on Windows: the exception's name.
#include <cstdio>

#include "machine/guest_guard.h"

struct ExceptionName {
  uint32_t code;
  const char* name;
};

// The hardware exceptions the trap handler takes (winnt.h's values), and the one the system
// raises for int 0x2c.
static const ExceptionName exceptionNames[] = {
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},     {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},           {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},  {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},   {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},       {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"}, {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},   {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},         {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},        {0xC00002B4, "STATUS_FLOAT_MULTIPLE_FAULTS"},
    {0xC00002B5, "STATUS_FLOAT_MULTIPLE_TRAPS"},    {0x80000001, "EXCEPTION_GUARD_PAGE"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},        {0xC0000420, "STATUS_ASSERTION_FAILURE"},
};

const char* GuestStopName(const GuestStop& stop) {
  if (stop.cause == TrapInterrupt) return "Timeout";
  for (const ExceptionName& entry : exceptionNames)
    if (entry.code == stop.hostCode) return entry.name;
  // Any other exception raised in guest code: its code, as Windows documents it.
  static char code[16];
  std::snprintf(code, sizeof code, "0x%08X", (unsigned)stop.hostCode);
  return code;
}
