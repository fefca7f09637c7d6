// UTF-8 paths and texts to and from the UTF-16 of the Windows calls, and the system's error texts.
#pragma once
#include <string>

std::wstring WideText(const char* text, size_t size);
// A path for the file calls. One as long as MAX_PATH less 12 characters or longer (beyond
// which CreateDirectoryW, and past MAX_PATH every call, fail without longPathAware and the
// system's policy) in the extended-length form, made whole first: "\\?\" disables the calls'
// own clean-up of the name.
std::wstring WidePath(const std::string& path);
// The extended-length form of `full`, a whole path as GetFullPathNameW gives it: "C:\x" as
// "\\?\C:\x", "\\server\share\x" as "\\?\UNC\server\share\x"; a device or extended path as it is.
std::wstring ExtendedLengthPath(const std::wstring& full);
std::string NarrowText(const wchar_t* text);
// The system's message for an error code (GetLastError), without its line end.
std::string ErrorText(unsigned long code);
