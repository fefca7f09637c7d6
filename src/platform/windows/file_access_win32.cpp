// Who can change a file or folder, from its security descriptor: owned by the user, the
// Administrators or SYSTEM, and not open to writing by any of the groups every other account is in.
#include "platform/windows/file_access_win32.h"

#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/windows/text_win32.h"

static bool IsSid(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

static std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  std::string narrow = ConvertSidToStringSidW(sid, &text) ? NarrowText(text) : "an unknown account";
  if (text) LocalFree(text);
  return narrow;
}

// Rights that let the holder change what the file holds, or who may: writing, appending,
// deleting (and renaming), the access list and the owner; in a folder also removing its files.
static ACCESS_MASK ChangeRights(bool folder) {
  ACCESS_MASK rights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER;
  return folder ? rights | FILE_DELETE_CHILD : rights;
}

// The groups another account holds: any other user's, and a guest's.
struct Others {
  WELL_KNOWN_SID_TYPE groups[3];
  int count;
};
static const Others otherAccounts[] = {
    {{WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid}, 3},
    {{WinWorldSid, WinBuiltinGuestsSid}, 2},
};

static const char* GroupName(PSID sid) {
  if (IsSid(sid, WinWorldSid)) return "Everyone";
  if (IsSid(sid, WinAuthenticatedUserSid)) return "Authenticated Users";
  if (IsSid(sid, WinBuiltinUsersSid)) return "Users";
  return "Guests";
}

static bool HeldBy(PSID sid, const Others& others) {
  for (int i = 0; i < others.count; i++)
    if (IsSid(sid, others.groups[i])) return true;
  return false;
}

// Walks the list as an access check does for an account with just these groups: an entry grants
// or denies only what no earlier entry decided. The group whose entry first granted a change
// right, or null.
static const char* ChangingGroup(PACL list, const Others& others, ACCESS_MASK changes) {
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  ACCESS_MASK granted = 0, denied = 0;
  for (DWORD i = 0; i < list->AceCount; i++) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(list, i, reinterpret_cast<void**>(&header))) continue;
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // only for what is made inside
    bool allows = header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
    bool denies = header->AceType == ACCESS_DENIED_ACE_TYPE;  // a conditional denial may not apply
    if (!allows && !denies) continue;
    // The allowed, denied and callback entries share this layout.
    ACCESS_ALLOWED_ACE* entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    PSID sid = &entry->SidStart;
    if (!HeldBy(sid, others)) continue;
    ACCESS_MASK mask = entry->Mask;
    MapGenericMask(&mask, &mapping);
    if (denies) {
      denied |= mask & ~granted;
      continue;
    }
    ACCESS_MASK fresh = mask & ~granted & ~denied;
    granted |= fresh;
    if (fresh & changes) return GroupName(sid);
  }
  return nullptr;
}

FileAccess AccessFromSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID user, bool folder) {
  FileAccess access;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) {
    access.reason = "it has no owner";
    return access;
  }
  access.known = true;
  access.ownerTrusted = EqualSid(owner, user) || IsSid(owner, WinBuiltinAdministratorsSid) ||
                        IsSid(owner, WinLocalSystemSid);
  if (!access.ownerTrusted) access.ownerName = SidText(owner);
  access.remedy = std::string("take that away in the ") + (folder ? "folder's" : "file's") +
                  " Properties, on the Security tab";
  BOOL present = FALSE;
  PACL list = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list) {
    access.othersMayWrite = true;  // no list at all: everyone may do everything
    access.writers = "it has no access list";
    return access;
  }
  for (const Others& others : otherAccounts) {
    if (const char* group = ChangingGroup(list, others, ChangeRights(folder))) {
      access.othersMayWrite = true;
      access.writers = std::string(group) + " may change it";
      return access;
    }
  }
  return access;
}

// The user this process runs as, looked up once. TOKEN_USER points into itself: it stays where
// it was filled in.
static PSID UserSid() {
  alignas(8) static char token[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  static bool known;
  if (!known) {
    HANDLE process = nullptr;
    DWORD size = 0;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &process)) {
      known = GetTokenInformation(process, TokenUser, token, sizeof token, &size) != FALSE;
      CloseHandle(process);
    }
  }
  return known ? reinterpret_cast<TOKEN_USER*>(token)->User.Sid : nullptr;
}

// "DOMAIN\name" of the account `sid` names, or its SID when it has no name here.
static std::string AccountName(PSID sid, const std::string& fallback) {
  wchar_t name[256], domain[256];
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use;
  if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return fallback;
  return domain[0] ? NarrowText(domain) + "\\" + NarrowText(name) : NarrowText(name);
}

// The owner and access list of `handle`, self-relative, into `buffer` when they fit (nearly always:
// one call, where GetSecurityInfo asks twice, and each ask is a server call under Wine), else into
// `larger`. Null with the error in `code` when they cannot be read.
static PSECURITY_DESCRIPTOR ReadSecurity(HANDLE handle, void* buffer, DWORD size, std::vector<char>* larger,
                                         DWORD* code) {
  const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  if (GetKernelObjectSecurity(handle, wanted, buffer, size, &needed)) return buffer;
  *code = GetLastError();
  if (*code != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  // Over-allocated by a pointer so that the descriptor can start aligned.
  larger->resize(needed + sizeof(void*));
  void* aligned = larger->data();
  size_t room = larger->size();
  if (!std::align(alignof(void*), needed, aligned, room)) return nullptr;
  if (GetKernelObjectSecurity(handle, wanted, aligned, needed, &needed)) return aligned;
  *code = GetLastError();
  return nullptr;
}

FileAccess AccessOfHandle(HANDLE handle, bool folder) {
  FileAccess access;
  PSID user = UserSid();
  alignas(void*) char buffer[1024];
  std::vector<char> larger;
  DWORD code = ERROR_SUCCESS;
  PSECURITY_DESCRIPTOR descriptor = ReadSecurity(handle, buffer, sizeof buffer, &larger, &code);
  if (!descriptor || !user) {
    access.reason = user ? ErrorText(code) : "this account's identity is unknown";
    return access;
  }
  access = AccessFromSecurityDescriptor(descriptor, user, folder);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!access.ownerTrusted && GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner)
    access.ownerName = AccountName(owner, access.ownerName);
  return access;
}

FileAccess FolderAccess(const std::string& path) {
  // Backup semantics open a folder; READ_CONTROL is all the descriptor needs.
  HANDLE folder = CreateFileW(WidePath(path).c_str(), READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    FileAccess unknown;
    unknown.reason = ErrorText(GetLastError());
    return unknown;
  }
  FileAccess access = AccessOfHandle(folder, true);
  CloseHandle(folder);
  return access;
}
