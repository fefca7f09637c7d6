#include "loader/program_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/log_queue.h"

ProgramRead ReadProgramText(const std::string& path, char* text, uint64_t* length, std::string* error,
                            FileStamp* stamp, FileAccess* access, bool* held) {
  // Read aside first: a failed read must leave the text (SourceArea, for a load) as it was.
  char read[ProgramTextLimit + 1];
  size_t count = 0;
  bool longer = false;
  *length = 0;
  if (!ReadFileStart(path.c_str(), read, ProgramTextLimit, &count, &longer, error, length, stamp,
                     access, held))
    return TextNotRead;
  read[count] = 0;
  std::memcpy(text, read, count + 1);
  if (!longer) *length = count;
  return longer ? TextTooLong : TextRead;
}

// The folder first, so that a folder that is refused is named even when the file is not there;
// one that could not be looked at is judged once the file in it has been read: when it is not
// there, neither is the file, and the read says so in its own words.
void ReadProgramFile(const std::string& path, ProgramFileRead* file) {
  file->error.clear();
  file->stamp = FileStamp{};
  file->changedWhileRead = false;
  FileAccess folder = FolderAccess(FolderOfFile(path));
  file->trust = folder.known ? JudgeProgramTrust(path, folder, true) : TrustVerdict{};
  if (file->trust.refused && !programTrustForced) {
    file->read = TextRefused;
    return;
  }
  FileAccess access;
  file->read = ReadProgramText(path, file->text, &file->length, &file->error, &file->stamp, &access,
                               &file->held);
  // Written to, or replaced, while it was read: the text may be one that nobody saved (a new
  // start and an old end). The change brings its own reload.
  file->changedWhileRead =
      file->read != TextNotRead && !SameStamp(ReadFileStamp(path.c_str()), file->stamp);
  if (file->read == TextNotRead || file->trust.refused) return;
  file->trust = JudgeProgramTrust(path, folder.known ? access : folder, !folder.known);
  if (file->trust.refused && !programTrustForced) file->read = TextRefused;
}

const char* TextAfterByteOrderMark(const char* text) {
  return std::strncmp(text, "\xEF\xBB\xBF", 3) == 0 ? text + 3 : text;
}

// A carriage return ends a line only for the reader's eye when text follows it on the same
// line: before a line feed, another carriage return or the end it is a blank.
// Every load looks: the carriage returns are found by the C library's scan, and lines counted
// only for the one that is said.
void WarnLoneCarriageReturns(const std::string& path, const char* text) {
  const char* end = text + std::strlen(text);
  for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '\r', size_t(end - at)))); at++) {
    if (at[1] == '\n' || at[1] == '\r' || at[1] == 0) continue;
    int line = 1 + int(std::count(text, at, '\n'));
    ErrorPrint("%s:%d: warning: a carriage return without a line feed does not end a line: "
                 "what follows it is read as the same line (save the file with LF or CR LF line ends)\n",
                 path.c_str(), line);
    return;
  }
}

AssemblyDiagnostic TooLongDiagnostic(uint64_t length) {
  AssemblyDiagnostic diagnostic;
  diagnostic.detail = "the file is " + std::to_string(length) + " bytes long; at most " +
                      std::to_string(ProgramTextLimit) + " bytes fit";
  return diagnostic;
}

void PrintAssemblyDiagnostic(const std::string& path, const char* name,
                             const AssemblyDiagnostic& diagnostic) {
  const char* separator = diagnostic.detail.empty() ? "" : ": ";
  if (diagnostic.line > 0)
    ErrorPrint("%s:%d:%d: error: %s%s%s\n", path.c_str(), diagnostic.line, diagnostic.column,
                 name, separator, diagnostic.detail.c_str());
  else
    ErrorPrint("%s: error: %s%s%s\n", path.c_str(), name, separator, diagnostic.detail.c_str());
}

std::string AssemblyNotice(const char* name, const AssemblyDiagnostic& diagnostic) {
  std::string text;
  if (diagnostic.line > 0)
    text = "line " + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) + " ";
  text += name;
  // The band is read at a glance: the pointer into the syntax guide stays on standard error.
  std::string detail = diagnostic.detail;
  size_t see = detail.rfind("; see \"");
  if (see != std::string::npos && detail.ends_with(" in syntax.md")) detail.erase(see);
  if (!detail.empty()) text += ": " + detail;
  return text + " - the previous program keeps running";
}
