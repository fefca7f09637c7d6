// Who can change a file on Windows: its owner and its access list.
#pragma once
#include <windows.h>

#include <string>

#include "platform/file_access.h"

// What the security descriptor `descriptor` (owner and access list) means for the user `user`;
// `folder` when it is a folder's, whose entries can also remove the files in it. An owner is
// named by its SID. Looks nothing up.
FileAccess AccessFromSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID user, bool folder);

// Of the open file or folder `handle` (opened with READ_CONTROL), with its owner's account name.
FileAccess AccessOfHandle(HANDLE handle, bool folder);
