// The three standard streams at the start of a process.
#pragma once

// Opens the null device on each of standard input, output and error that is closed, before
// anything else is opened: a file opened later would otherwise become that stream (the GIF of a
// recording would get the log written into it). Windows: a standard handle that is missing.
void OpenMissingStandardStreams();
