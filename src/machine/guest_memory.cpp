// GuestMemory: the region at 0x30000 and what the host lays out in it before any guest code runs.
#include "machine/guest_memory.h"

#include "machine/font.h"
#include "machine/guest_bridge.h"
#include "machine/guest_map.h"
#include "platform/memory.h"
#include "platform/process.h"

uintptr_t guestEntry;

void InitGuestMemory() {
  if (!MapFixedMemory(guestMemoryBase, GuestMemorySize)) FailFatally("Could not allocate sufficient memory.");
  ExpandFont();
  guestEntry = guestMemoryBase + 0x4000;
  StoreHostCallAddresses();
}

void StoreHostCallAddresses() {
  // Guest code calls the thunks, which adapt its calling convention to the C++ functions.
#define ZUNO_PLACE_THUNK(Name, field, offset, function) \
  *reinterpret_cast<uint64_t*>(field##Address) = reinterpret_cast<uint64_t>(&Zuno##Name##Thunk);
  ZUNO_HOST_CALLS(ZUNO_PLACE_THUNK)
#undef ZUNO_PLACE_THUNK
}
