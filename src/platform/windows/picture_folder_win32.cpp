// Where pictures go, and the file calls that writing them safely needs, over the Windows calls.
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/windows/text_win32.h"

// _O_EXCL makes the open fail with EEXIST when the name is taken, so no existing file is
// overwritten.
std::FILE* OpenNewFile(const char* path) {
  std::wstring wide = WidePath(path);
  int fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* stream = _fdopen(fd, "wb");
  if (!stream) {
    // The cleanup calls may change errno, so the first cause is kept across them.
    int code = errno;
    _close(fd);
    DeleteFileW(wide.c_str());
    errno = code;
  }
  return stream;
}

bool TruncateFile(std::FILE* stream, uint64_t size) {
  // Resizing leaves the file position alone; the seek puts the next write at the new end.
  return _chsize_s(_fileno(stream), (long long)size) == 0 &&
         _fseeki64(stream, (long long)size, SEEK_SET) == 0;
}

// Falls back to the profile folder; *error is set only when both lookups give nothing. Trailing
// separators go, but "C:\" keeps its own.
std::string UserPicturesFolder(std::string* error) {
  wchar_t* folder = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &folder);
  std::string path = SUCCEEDED(result) && folder ? NarrowText(folder) : "";
  CoTaskMemFree(folder);
  if (path.empty()) {
    result = SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder);
    path = SUCCEEDED(result) && folder ? NarrowText(folder) : "";
    CoTaskMemFree(folder);
  }
  if (path.empty()) *error = "the Pictures folder is unknown";
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}
