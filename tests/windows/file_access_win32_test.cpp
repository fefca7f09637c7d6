// Whether a program file's code may run, by the security descriptor of the file or its folder:
// the rule as a table (tests/windows/trust_sddl_cases.txt) over descriptors built here, since
// Wine keeps only part of what Windows stores; and the descriptor a real file is read with.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <filesystem>
#include <vector>

#include "case_lines.h"
#include "loader/program_trust.h"
#include "platform/files.h"
#include "platform/windows/file_access_win32.h"
#include "platform/windows/text_win32.h"
#include "file_steps.h"

namespace {

const std::string you = "S-1-5-21-1-2-3-1001", bob = "S-1-5-21-1-2-3-1002";

std::string Replaced(std::string text) {
  for (auto [mark, sid] : {std::pair{"YOU", you}, std::pair{"BOB", bob}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 3, sid);
  return text;
}

struct Descriptor {
  PSECURITY_DESCRIPTOR bytes = nullptr;
  explicit Descriptor(const std::string& sddl) {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(WidePath(sddl).c_str(), SDDL_REVISION_1,
                                                         &bytes, nullptr);
  }
  ~Descriptor() { LocalFree(bytes); }
};

struct Sid {
  PSID bytes = nullptr;
  explicit Sid(const std::string& text) { ConvertStringSidToSidW(WidePath(text).c_str(), &bytes); }
  ~Sid() { LocalFree(bytes); }
};

TEST(WindowsTrust, OwnerAndAccessListOfTheFileAndItsFolderDecide) {
  Sid user(you);
  ASSERT_NE(user.bytes, nullptr);
  int rows = 0;
  for (const CaseLine& row : ReadCaseLines(TRUST_SDDL_CASES_FILE)) {
    const std::string& line = row.text;
    SCOPED_TRACE(line);
    std::vector<std::string> fields = SplitFields(line, '|');
    ASSERT_EQ(fields.size(), 3u);
    bool folder = fields[0] == "folder";
    Descriptor descriptor(Replaced(fields[1]));
    ASSERT_NE(descriptor.bytes, nullptr) << "not a descriptor: " << GetLastError();
    FileAccess access = AccessFromSecurityDescriptor(descriptor.bytes, user.bytes, folder);
    TrustVerdict verdict =
        JudgeProgramTrust("C:\\Users\\you\\AppData\\Roaming\\zuno\\kelp.s", access, folder);
    EXPECT_EQ(verdict.refused ? verdict.line : "loads", Replaced(fields[2]));
    rows++;
  }
  EXPECT_GT(rows, 0) << "no table at " << TRUST_SDDL_CASES_FILE;
}

// A descriptor without an access list (FAT drives give none) lets everyone do everything. Built
// by hand: Wine reads "D:NO_ACCESS_CONTROL" as an empty list, which lets no one in.
TEST(WindowsTrust, NoAccessListLetsEveryoneChangeIt) {
  Sid user(you);
  for (BOOL present : {TRUE, FALSE}) {
    SCOPED_TRACE(present ? "a null list" : "no list");
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, user.bytes, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, present, nullptr, FALSE));
    FileAccess access = AccessFromSecurityDescriptor(&descriptor, user.bytes, false);
    EXPECT_EQ(JudgeProgramTrust("C:\\zuno\\kelp.s", access, false).line,
              "kelp.s can be changed by other users (it has no access list): its code would run as "
              "you; take that away in the file's Properties, on the Security tab");
  }
}

// The descriptor comes from the very handle that is read: a file this user made loads.
TEST(WindowsTrust, AFileOfTheUsersOwnIsReadWithItsAccess) {
  Folder folder;
  std::string path = folder / "kelp.s";
  WriteFile(path, "ret\n");
  char buffer[16];
  size_t count = 0;
  bool longer = false;
  std::string error;
  FileAccess access;
  ASSERT_TRUE(ReadFileStart(path.c_str(), buffer, sizeof buffer, &count, &longer, &error, nullptr,
                            nullptr, &access)) << error;
  EXPECT_TRUE(access.known) << access.reason;
  EXPECT_TRUE(access.ownerTrusted) << access.ownerName;
  EXPECT_FALSE(JudgeProgramTrust(path, access, false).refused) << JudgeProgramTrust(path, access, false).line;
  FileAccess folderAccess = FolderAccess(folder.path);
  EXPECT_FALSE(JudgeProgramTrust(path, folderAccess, true).refused)
      << JudgeProgramTrust(path, folderAccess, true).line;
}

// Wine keeps a file's access list only in part, so an event stands in for the handle: its
// descriptor, over a kilobyte, is read and judged whole.
TEST(WindowsTrust, ALongAccessListIsReadWhole) {
  Sid everyone("S-1-1-0");
  alignas(DWORD) static char list[8192];
  ACL* acl = reinterpret_cast<ACL*>(list);
  ASSERT_TRUE(InitializeAcl(acl, sizeof list, ACL_REVISION));
  for (int i = 0; i < 40; i++) {  // the entry holds a copy of the SID
    Sid other("S-1-5-21-1-2-3-" + std::to_string(2000 + i));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, other.bytes));
  }
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, everyone.bytes));
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE event = CreateEventW(&attributes, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr) << GetLastError();
  FileAccess access = AccessOfHandle(event, false);
  CloseHandle(event);
  EXPECT_TRUE(access.known) << access.reason;
  EXPECT_TRUE(access.othersMayWrite);
  EXPECT_EQ(access.writers, "Everyone may change it");
}

}  // namespace
