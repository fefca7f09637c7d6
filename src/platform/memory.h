// Memory the host needs at fixed places or with guard pages.
#pragma once
#include <cstddef>
#include <cstdint>

// Maps `size` bytes, readable, writable and executable and reading as zero, at exactly `address`.
// False when that exact range cannot be had: taken already, refused, or placed elsewhere.
bool MapFixedMemory(uintptr_t address, size_t size);

// Reserves a read/write stack of `size` bytes (a multiple of the page size) with an inaccessible
// guard page below and above it. Returns its lowest usable address, or 0 on failure.
uintptr_t MapGuardedStack(size_t size);
