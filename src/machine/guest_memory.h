#pragma once

// Maps GuestMemory at exactly 0x30000, expands the font and stores the guest entry and the
// addresses of the blit and ToggleFullscreen thunks. Fatal when the region cannot be had.
void InitGuestMemory();

// Stores the addresses of the blit and ToggleFullscreen thunks at 0x30030 and 0x30038. Every
// load does so again, so that a stray store of one program never leaves the next without them.
void StoreHostCallAddresses();
