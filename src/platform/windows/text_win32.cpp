/*
 * Both conversions ask the system for the length first, then fill a string of that size. WidePath
 * builds on WideText and, for long paths, on ExtendedLengthPath; ErrorText passes the system's
 * message through NarrowText. No state is kept between calls.
 */
#include "platform/windows/text_win32.h"

#include <windows.h>

std::wstring WideText(const char* text, size_t size) {
  // MultiByteToWideChar takes a size of 0 as an error.
  if (size == 0) return L"";
  // Without MB_ERR_INVALID_CHARS each byte that is not UTF-8 becomes U+FFFD.
  int length = MultiByteToWideChar(CP_UTF8, 0, text, (int)size, nullptr, 0);
  std::wstring wide((size_t)length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, (int)size, wide.data(), length);
  return wide;
}

// 260 - 12 = 248 UTF-16 units: a path of 247 stays as given.
constexpr size_t LongPathLength = MAX_PATH - 12;

std::wstring ExtendedLengthPath(const std::wstring& full) {
  // Tested before the UNC case, because these prefixes begin with two backslashes too.
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = WideText(path.data(), path.size());
  if (wide.size() < LongPathLength || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // Without a buffer the length counts the terminating zero; the second call's does not, so
  // success is below full.size(). Otherwise the path is used as given.
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return wide;
  full.resize(length);
  return ExtendedLengthPath(full);
}

std::string NarrowText(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The zero is counted: 1 means empty text, 0 a failure.
  if (length <= 1) return "";
  std::string narrow((size_t)length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();  // the terminating zero
  return narrow;
}

std::string ErrorText(unsigned long code) {
  wchar_t* message = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = length ? NarrowText(message) : "error " + std::to_string(code);
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}
