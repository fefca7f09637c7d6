// POSIX access lists on Linux: an extended attribute of the file.
#include <sys/xattr.h>

#include "platform/posix/file_access_posix.h"

bool HasAccessList(int fd) { return fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0; }
