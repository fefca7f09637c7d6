// Files and folders by path: the program file's read, its first creation, the folder it lives in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct FileAccess;

// One state of a file: which file it is, its length and its last write. Two looks that find equal
// known stamps found the same content, unless it was rewritten within the clock's resolution.
// Linux tells which file by its device and inode, Windows by its creation time (see files_win32).
struct FileStamp {
  bool known = false;
  uint64_t volume = 0, file = 0, created = 0, length = 0, written = 0;
};
inline bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.known && b.known && a.volume == b.volume && a.file == b.file && a.created == b.created &&
         a.length == b.length && a.written == b.written;
}

// The stamp of the file at `path` (links followed); unknown when there is none.
FileStamp ReadFileStamp(const char* path);

// Reads at most `capacity` bytes from the start of the regular file at `path` into `buffer`.
// `count` receives the bytes read (0 on failure) and `longer` whether the file holds more; then
// `length`, when given, its length (at least `capacity` + 1), `stamp` the stamp of the file
// that was read, taken before reading, and `access` who can change it, found from the very file
// that was read (a file swapped in after the open cannot pass for it). Never waits for a writer:
// anything but a regular file (a FIFO, a device, a folder) is refused, as is a file that another
// program holds without sharing. On failure returns false and describes why in `error`; `held`,
// when given, tells whether it failed for such a holder (never on Linux), which lets go in time.
bool ReadFileStart(const char* path, char* buffer, size_t capacity, size_t* count, bool* longer,
                   std::string* error, uint64_t* length = nullptr, FileStamp* stamp = nullptr,
                   FileAccess* access = nullptr, bool* held = nullptr);

// std::fopen for a UTF-8 path (Windows: through the wide name).
std::FILE* OpenFile(const char* path, const char* mode);

enum CreateFileResult { FileCreated, FileExisted, FileNotWritten, FileNotCreated };

// Creates the file at `path` with the `size` bytes of `data`, only if nothing is there yet. The
// file appears whole or not at all: FileNotWritten when the data could not be written (a full
// disk), FileNotCreated when the file could not be put in place; `error` says why.
CreateFileResult CreateFileOnce(const char* path, const char* data, size_t size, std::string* error);

// The user's own application-data folder (Linux: $XDG_DATA_HOME or ~/.local/share; Windows: the
// roaming application-data folder), without a trailing separator. Empty, with the reason in
// `error`, when there is none.
std::string UserDataFolder(std::string* error);

// `folder` and `name` joined with the host's path separator.
std::string JoinPath(const std::string& folder, const char* name);

// Creates the folder at `path` and any missing parents, each with `mode`. True when a folder
// is there afterwards.
bool CreateFolders(const std::string& path, unsigned mode, std::string* error);

enum OutputCheck { OutputWritable, OutputCreated, OutputRefused };

// Whether a file can be written at `path`, found out without changing what is there: an existing
// file is opened for writing and closed as it was; a missing one is created empty (OutputCreated:
// the caller removes it when it goes unused). OutputRefused, with the reason in `error`, else.
OutputCheck ProbeOutputFile(const char* path, std::string* error);

// Removes the file at `path`; false when it could not.
bool RemoveFile(const char* path);

// Whether the existing files at `a` and `b` are one file, however each is named (links, case,
// relative paths). False when either does not exist.
bool SameFile(const char* a, const char* b);

// Creates a new file at `path` for writing, never replacing one: null with errno EEXIST when
// something is there already (errno says why for any other failure).
std::FILE* OpenNewFile(const char* path);

// Cuts the file of `stream` to its first `size` bytes and puts the stream at that end (use an
// unbuffered stream: what a buffer holds is not cut). False when the system refused.
bool TruncateFile(std::FILE* stream, uint64_t size);

// The folder the user keeps pictures in (Linux: XDG_PICTURES_DIR of user-dirs.dirs, else
// $XDG_PICTURES_DIR, else ~/Pictures when it exists, else the home folder; Windows: the Pictures
// known folder). Empty, with the reason in `error`, when there is none.
std::string UserPicturesFolder(std::string* error);
