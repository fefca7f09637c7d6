// First-level event entries: the host's bookkeeping in the SystemArea, then a jump to the
// second-level entry of the same slot (a tail call, so no host frame stays in between).
#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_map.h"

EventEntry HostHooks[EventSlotCount];

void IgnoreEvent(uint32_t, uint32_t) {}

// Key codes never exceed 255; the mask keeps a stray value inside keyBits all the same.
static void SetKeyBit(uint32_t key) {
  uint8_t* byte = GuestBytes(keyBitsAddress + ((key & 255) >> 3));
  *byte = (uint8_t)(*byte | (1u << (key & 7)));
}

static void ClearKeyBit(uint32_t key) {
  uint8_t* byte = GuestBytes(keyBitsAddress + ((key & 255) >> 3));
  *byte = (uint8_t)(*byte & ~(1u << (key & 7)));
}

static void TickHook(uint32_t a, uint32_t b) {
  *reinterpret_cast<uint32_t*>(tickCountAddress) = b;
  GuestEventThunks[SlotTick](a, b);
}

static void MouseMoveHook(uint32_t a, uint32_t b) {
  *GuestBytes(mouseXAddress) = (uint8_t)a;
  *GuestBytes(mouseYAddress) = (uint8_t)b;
  GuestEventThunks[SlotMouseMove](a, b);
}


static void KeyDownHook(uint32_t a, uint32_t b) {
  SetKeyBit(a);
  GuestEventThunks[SlotKeyDown](a, b);
}

static void KeyUpHook(uint32_t a, uint32_t b) {
  ClearKeyBit(a);
  GuestEventThunks[SlotKeyUp](a, b);
}

// Alt+Enter switches fullscreen, with the same function the guest's thunk calls, before guest
// code hears of the key.
static void SysKeyDownHook(uint32_t a, uint32_t b) {
  SetKeyBit(a);
  if (a == 13) toggleFullscreenFunction();
  GuestEventThunks[SlotSysKeyDown](a, b);
}

static void SysKeyUpHook(uint32_t a, uint32_t b) {
  ClearKeyBit(a);
  GuestEventThunks[SlotSysKeyUp](a, b);
}

// The hook of a slot whose event needs no bookkeeping of the host's.
template <int slot>
static void ForwardHook(uint32_t a, uint32_t b) {
  GuestEventThunks[slot](a, b);
}

// Each slot's hook as its list says: Ignore, Forward, or Own (the NameHook above).
#define ZUNO_HOOK_Ignore(Name) IgnoreEvent
#define ZUNO_HOOK_Forward(Name) ForwardHook<Slot##Name>
#define ZUNO_HOOK_Own(Name) Name##Hook
#define ZUNO_EVENT_HOOK(Name, code, value, hook, ...) HostHooks[Slot##Name] = ZUNO_HOOK_##hook(Name);
#define ZUNO_HOST_SLOT_HOOK(Name, entry, hook) HostHooks[Slot##Name] = ZUNO_HOOK_##hook(Name);

void FillHostHooks() {
  ZUNO_EVENTS(ZUNO_EVENT_HOOK)
  ZUNO_HOST_SLOTS(ZUNO_HOST_SLOT_HOOK)
}
