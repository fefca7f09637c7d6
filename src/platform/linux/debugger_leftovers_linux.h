// Breakpoints that a debugger left in the host's own code when it ended: killed while the process
// ran with them inserted, or while it held the process stopped at one. Nobody takes their SIGTRAP
// then, and without this the host would end at it.
#pragma once
#include <signal.h>
#include <stdint.h>
#include <ucontext.h>

// The function gdb and LLDB keep a breakpoint on, to read each object registered for code made
// at run time. Its first byte is a nop; whatever resumes after that byte returns.
extern "C" void __jit_debug_register_code();

// Puts back the byte at `address` from the file the code there was mapped from, when memory holds
// a breakpoint byte that the file does not. True when the byte is as the file has it now. Says so
// on standard error, once per process. Only system calls: callable from a signal handler.
bool UndoLeftBreakpointAt(uint64_t address);

// A SIGTRAP of an int3 that no debugger took: at a breakpoint byte the mapped file does not hold
// (put back, and the instruction runs again), or just past a place where debuggers stop the
// process for their own reading (the registration function, the dynamic loader's hook), whose
// breakpoint the ended debugger had already taken out. True when taken: the thread resumes with
// the rewritten context.
bool TakeLeftBreakpointTrap(int signal, const siginfo_t* info, ucontext_t* context);
