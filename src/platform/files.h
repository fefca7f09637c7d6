// Files and folders by path: the program file's read, its first creation, the folder it lives in.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Reads at most `capacity` bytes from the start of the regular file at `path` into `buffer`.
// `count` receives the bytes read (0 on failure) and `longer` whether the file holds more.
// On failure returns false and describes why in `error`.
bool ReadFileStart(const char* path, char* buffer, size_t capacity, size_t* count, bool* longer,
                   std::string* error);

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
