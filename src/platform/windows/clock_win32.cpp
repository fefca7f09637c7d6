// The host's millisecond clock: GetTickCount's value, read through GetTickCount64 because the
// platform layer's own GetTickCount has the system function's name.
#include "platform/process.h"

extern "C" __declspec(dllimport) unsigned long long __stdcall GetTickCount64(void);

uint32_t GetTickCount() { return (uint32_t)GetTickCount64(); }
