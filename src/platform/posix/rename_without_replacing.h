// A rename that never replaces a file already there: POSIX has no call for it, so each POSIX host
// brings its own.
#pragma once

// Gives `from` the name `to` unless something has that name already: 0, or the errno.
int RenameWithoutReplacing(const char* from, const char* to);
