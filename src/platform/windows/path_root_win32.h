// The part of a Windows path that names where it lives (a drive, a server's share) and that no
// folder creation can make.
#pragma once
#include <cstddef>
#include <string>

// Length of that part: "C:\" 3, "C:" 2, "\" 1, "\\server\share" and "\\?\UNC\server\share" up to
// the end of the share's name, "\\?\C:\" 7, a relative path 0. Either slash separates.
size_t PathRootLength(const std::wstring& path);
