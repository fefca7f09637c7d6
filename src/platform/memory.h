// Memory the host needs at fixed places or with guard pages.
#pragma once
#include <cstddef>
#include <cstdint>

// Maps `size` bytes, readable, writable and executable and reading as zero, at exactly `address`.
// False when that exact range cannot be had: taken already, refused, or placed elsewhere.
bool MapFixedMemory(uintptr_t address, size_t size);

// Reserves a read/write stack of `size` bytes (a multiple of the page size) with inaccessible
// address space below it (`guardBelow` bytes, at least a page) and a guard page above it, all in
// one reservation. Returns its lowest usable address, or 0 on failure.
uintptr_t MapGuardedStack(size_t size, size_t guardBelow);

// Makes the range mapped by MapFixedMemory readable, writable and executable again, as guest code
// may have changed it (mprotect). False when it is no longer mapped there. Windows: nothing to do,
// true.
bool KeepFixedMemoryAccess(uintptr_t address, size_t size);
