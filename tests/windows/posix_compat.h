// Force-included into the Linux build's loader tests where they are built for Windows: the POSIX
// calls they make, in their Windows C library forms.
#pragma once
#include <direct.h>
#include <io.h>

inline int mkdir(const char* path, int) { return _mkdir(path); }
