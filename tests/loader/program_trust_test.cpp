// Whether a program file's code may run, from its owner and mode and its folder's: the rule as a
// table (tests/loader/trust_cases.txt), without any file.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "loader/program_trust.h"
#include "platform/posix/file_access_posix.h"

namespace {

// Feeds made-up owners and modes through AccessFromOwnerAndMode and then JudgeProgramTrust, and
// compares the verdict's text word for word. The table's rows drive the main test; the others
// cover facts that could not be found, the quoting of the remedy and the folder taken from a path.
// The ids are plain numbers, with `you` as the user who would run the code.
constexpr uid_t you = 1000, bob = 1001;

// getline yields no field after a final '|', so a row's last field must hold text; a row that is
// accepted says "loads".
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream split(line);
  for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
  return fields;
}

TEST(ProgramTrust, OwnerAndModeOfTheFileAndItsFolderDecide) {
  std::ifstream table(TRUST_CASES_FILE);
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE(line);
    std::vector<std::string> fields = Fields(line);
    // Stops the test here, since the fields are indexed below.
    ASSERT_EQ(fields.size(), 5u);
    bool folder = fields[0] == "folder";
    OwnerAndMode facts;
    // A name other than you or bob stands for root, id 0.
    facts.owner = fields[1] == "you" ? you : fields[1] == "bob" ? bob : 0;
    facts.ownerName = fields[1];
    // The mode is read as octal: "0666" on a file becomes S_IFREG | 0666.
    facts.mode = (folder ? S_IFDIR : S_IFREG) | std::stoul(fields[2], nullptr, 8);
    facts.groupHoldsOthers = fields[3] == "others";
    std::string named = folder ? "/home/you/zuno" : "/home/you/zuno/kelp.s";
    TrustVerdict verdict =
        JudgeProgramTrust("/home/you/zuno/kelp.s", AccessFromOwnerAndMode(facts, you, named), folder);
    EXPECT_EQ(verdict.refused ? verdict.line : "loads", fields[4]);
    rows++;
  }
  // Without this, a table that can't be opened would run no rows and pass.
  EXPECT_GT(rows, 0) << "no table at " << TRUST_CASES_FILE;
}

TEST(ProgramTrust, FactsThatCannotBeFoundRefuseAndSayWhy) {
  FileAccess unknown;
  unknown.reason = "Permission denied";
  EXPECT_EQ(JudgeProgramTrust("/x/kelp.s", unknown, false).line,
            "cannot tell who can change kelp.s (Permission denied): its code would run as you; "
            "zuno --trust runs it all the same");
  // A refusal carries the warning as well, for a run with --trust.
  TrustVerdict folder = JudgeProgramTrust("/x/kelp.s", unknown, true);
  EXPECT_TRUE(folder.refused);
  EXPECT_EQ(folder.warning, "cannot tell who can change the folder of kelp.s (Permission denied); "
                            "running it as --trust asks");
}

TEST(ProgramTrust, TheRemedyIsOneShellWordWhateverThePath) {
  OwnerAndMode facts;
  facts.owner = you;
  facts.mode = S_IFREG | 0666;
  // A single-quoted shell word can't hold an apostrophe, so it's.s closes the quote, adds \' and
  // opens it again: 'it'\''s.s'.
  EXPECT_EQ(AccessFromOwnerAndMode(facts, you, "/home/you/my zuno/it's.s").remedy,
            "chmod go-w '/home/you/my zuno/it'\\''s.s'");
}

// Cutting at the last separator would turn "/kelp.s" into an empty path and "C:\kelp.s" into "C:",
// which on Windows means the drive's current folder.
TEST(ProgramTrust, TheFolderOfAFileKeepsARootsSeparator) {
  EXPECT_EQ(FolderOfFile("/home/you/kelp.s"), "/home/you");
  EXPECT_EQ(FolderOfFile("/kelp.s"), "/");
  EXPECT_EQ(FolderOfFile("kelp.s"), ".");
  EXPECT_EQ(FolderOfFile("C:\\kelp.s"), "C:\\");
  EXPECT_EQ(FolderOfFile("C:\\zuno\\kelp.s"), "C:\\zuno");
}

}  // namespace
