/*
 * Turns what is known about who can change a file or its folder into a verdict, and a verdict into
 * a yes or no for the load. The judging functions only build the message texts, so they can run
 * away from the main thread; AcceptTrustVerdict does the telling and keeps the flag that limits
 * the --trust warning to one. A default verdict means accepted, and the first rule that fails
 * decides the message.
 */
#include "loader/program_trust.h"

#include "machine/window_notice.h"
#include "platform/files.h"
#include "platform/log_queue.h"

bool programTrustForced;

static bool trustWarned;  // --trust has said once what it lets run

// A root keeps its separator: "/" for "/kelp.s", "C:\" for "C:\kelp.s" ("C:" alone names
// the drive's current folder).
std::string FolderOfFile(const std::string& path) {
  size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return ".";
  // For "C:\kelp.s" the separator is at 2 after a colon, so three characters are kept; for
  // "/tmp/kelp.s" it is at 4, which gives "/tmp".
  bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, root ? separator + 1 : separator);
}

static std::string NameOfFile(const std::string& path) {
  size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Both texts begin with the same fact: the line goes on with consequence and remedy, the warning
// says that the code runs all the same.
static TrustVerdict Refusal(const std::string& fact, const std::string& consequence,
                            const std::string& remedy) {
  return {true, fact + ": " + consequence + "; " + remedy, fact + "; running it as --trust asks"};
}

static TrustVerdict JudgeFile(const std::string& name, const FileAccess& access) {
  // Asked first, since the owner and writer fields say nothing when the access could not be found
  // out.
  if (!access.known)
    return Refusal("cannot tell who can change " + name + " (" + access.reason + ")",
                   "its code would run as you", "zuno --trust runs it all the same");
  if (!access.ownerTrusted)
    return Refusal(name + " is owned by " + access.ownerName, "its code would run as you",
                   "copy it to a file of your own");
  if (access.othersMayWrite)
    return Refusal(name + " can be changed by other users (" + access.writers + ")",
                   "its code would run as you", access.remedy);
  return {};
}

// Whoever may replace files in the folder may replace the program; where each file can be
// removed only by its owner (/tmp), the file's own owner and mode decide.
static TrustVerdict JudgeFolder(const std::string& name, const FileAccess& access) {
  const char* consequence = "code put in its place would run as you";
  if (!access.known)
    return Refusal("cannot tell who can change the folder of " + name + " (" + access.reason + ")",
                   consequence, "zuno --trust runs it all the same");
  if (!access.ownerTrusted)
    return Refusal(name + " is in a folder owned by " + access.ownerName, consequence,
                   "move it to a folder of your own");
  if (access.othersMayWrite && !access.onlyOwnersRemove)
    return Refusal(name + " is in a folder that other users can change (" + access.writers + ")",
                   consequence, access.remedy);
  return {};
}

TrustVerdict JudgeProgramTrust(const std::string& path, const FileAccess& access, bool folder) {
  return folder ? JudgeFolder(NameOfFile(path), access) : JudgeFile(NameOfFile(path), access);
}

bool AcceptTrustVerdict(const TrustVerdict& verdict) {
  if (!verdict.refused) return true;
  // A refused verdict stays refused under --trust; only the answer here changes, so callers must
  // use this result and not the verdict's flag.
  if (programTrustForced) {
    if (!trustWarned) ErrorPrint("zuno: warning: %s\n", verdict.warning.c_str());
    trustWarned = true;
    return true;
  }
  ErrorPrint("zuno: %s\n", verdict.line.c_str());
  ShowWindowNotice(verdict.line);
  return false;
}

bool ProgramFolderTrusted(const std::string& folder) {
  // The file name serves only the message, which is dropped here; the verdict rests on the
  // folder's access alone.
  return programTrustForced ||
         !JudgeProgramTrust(JoinPath(folder, "kelp.s"), FolderAccess(folder), true).refused;
}
