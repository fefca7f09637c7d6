// Who can change a file on a POSIX system: its owner and permission bits, and the people in its
// group.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/file_access.h"

struct OwnerAndMode {
  uid_t owner = 0;
  mode_t mode = 0;                // st_mode: the type, the sticky bit and the permission bits
  bool groupHoldsOthers = false;  // its group (or an access list) lets in someone besides the user and root
  std::string ownerName;          // only read when the owner is neither the user nor root
};

// What those facts mean for the user `user`; `path` names the file in the remedy. Looks nothing up.
FileAccess AccessFromOwnerAndMode(const OwnerAndMode& facts, uid_t user, const std::string& path);

// Whether the open file or folder `fd` has an access list beyond its mode (setfacl), which can
// give the group's rights to anyone: its mask shows in the group bits. Per system.
bool HasAccessList(int fd);

// Of the open file or folder `fd` (fstat), named `path` in the remedy.
FileAccess AccessOfDescriptor(int fd, const std::string& path);
