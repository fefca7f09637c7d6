#pragma once

// Maps GuestMemory at exactly 0x30000, expands the font and stores the guest entry and the
// addresses of the blit and ToggleFullscreen thunks. Fatal when the region cannot be had.
void InitGuestMemory();
