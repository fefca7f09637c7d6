#include "platform/windows/path_root_win32.h"

static bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The end of the path component that starts at `at`.
static size_t ComponentEnd(const std::wstring& path, size_t at) {
  while (at < path.size() && !IsSeparator(path[at])) ++at;
  return at;
}

static size_t DriveRootLength(const std::wstring& path, size_t at) {
  if (path.size() < at + 2 || path[at + 1] != L':') return at;
  return path.size() > at + 2 && IsSeparator(path[at + 2]) ? at + 3 : at + 2;
}

// `\\server\share` from `at`, the server's first letter.
static size_t ShareEnd(const std::wstring& path, size_t at) {
  size_t server = ComponentEnd(path, at);
  return server < path.size() ? ComponentEnd(path, server + 1) : server;
}

size_t PathRootLength(const std::wstring& path) {
  bool twoSeparators = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  if (!twoSeparators) {
    if (!path.empty() && IsSeparator(path[0])) return 1;
    return DriveRootLength(path, 0);
  }
  // \\?\ and \\.\: a drive or UNC\server\share after the prefix.
  if (path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
    size_t rest = 4;
    if (path.compare(rest, 4, L"UNC\\") == 0 || path.compare(rest, 4, L"UNC/") == 0)
      return ShareEnd(path, rest + 4);
    size_t drive = DriveRootLength(path, rest);
    return drive > rest ? drive : ComponentEnd(path, rest);  // a device name
  }
  return ShareEnd(path, 2);
}
