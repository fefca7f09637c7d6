// The watch on the program file over a change notification on its folder. The notification
// cannot tell which file changed, nor a writer's close from its writes: every change in the
// folder is reported as the program written, and the watcher loads once the changes settle.
#include <windows.h>

#include "platform/folder_watch.h"
#include "platform/windows/text_win32.h"

static HANDLE changeWatch = INVALID_HANDLE_VALUE;

static std::string FolderOf(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? "." : path.substr(0, separator);
}

bool StartFolderWatch(const std::string& path, std::string* error) {
  // FILE_NAME as well: a save by temp file and rename shows itself by the rename, too.
  changeWatch = FindFirstChangeNotificationW(WidePath(FolderOf(path)).c_str(), FALSE,
                                             FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME);
  if (changeWatch == INVALID_HANDLE_VALUE) {
    *error = ErrorText(GetLastError());
    return false;
  }
  return true;
}

FolderWatchEvent WaitFolderEvent(int timeoutMs, std::string* detail) {
  DWORD waited = WaitForSingleObject(changeWatch, timeoutMs < 0 ? INFINITE : (DWORD)timeoutMs);
  if (waited == WAIT_TIMEOUT) return FolderQuiet;
  if (waited != WAIT_OBJECT_0) {
    *detail = ErrorText(GetLastError());
    return FolderWatchLost;
  }
  // Re-armed at once: a change from now on satisfies the next wait, and the changes before it
  // count once.
  if (!FindNextChangeNotification(changeWatch)) {
    *detail = ErrorText(GetLastError());
    return FolderWatchLost;
  }
  return ProgramWritten;
}
