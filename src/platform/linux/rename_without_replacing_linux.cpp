// Linux renames without replacing in one call (renameat2), where the file system allows it.
#include "platform/posix/rename_without_replacing.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int RenameWithoutReplacing(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a link fails the same way.
  if (link(from, to) == 0) return 0;
  return errno;
}
