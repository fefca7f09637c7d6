// UTF-8 paths and texts to and from the UTF-16 of the Windows calls, and the system's error texts.
#pragma once
#include <string>

std::wstring WideText(const char* text, size_t size);
std::wstring WidePath(const std::string& path);
std::string NarrowText(const wchar_t* text);
// The system's message for an error code (GetLastError), without its line end.
std::string ErrorText(unsigned long code);
