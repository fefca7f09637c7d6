// The guard page of the guest stack on Windows. Windows delivers an exception on the faulting
// thread's own stack, so a guest stack that simply ends in inaccessible space would leave a
// runaway recursion no room for its exception: the process would die. Below the stack lie a
// guard page and some committed room instead; the first touch of the guard page raises the
// exception with room to spare, and the guard is set again once the call has been ended.
#pragma once
#include <cstdint>

// True for an address in the guard page of the guest stack (or the room below it).
bool InStackGuard(uintptr_t address);

// The guard was touched: it is set again by ZunoRearmStackGuard.
void NoteStackGuardSpent();

// Called by the bridge after an ended call, on the host stack: sets the guard again if spent.
extern "C" void ZunoRearmStackGuard();

// The guest stack as a thread's TEB describes its stack: StackBase, StackLimit,
// DeallocationStack and ExceptionList (an empty chain), which the bridge puts in the TEB for the
// length of every guest call (zero until the guarded stack has been mapped).
extern "C" uintptr_t zunoGuestStackTeb[4];
