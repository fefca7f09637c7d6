// Reading a program file's text, as every load and zuno-as do it.
#pragma once
#include <cstddef>
#include <string>

#include "loader/assemble.h"

constexpr size_t ProgramTextLimit = 8191;  // SourceArea keeps one byte for the terminating zero

// Reads at most ProgramTextLimit bytes of the file at `path` into `text` (room for
// ProgramTextLimit + 1 bytes) and zero-terminates them; the text then ends at its first zero
// byte. A cut-off rest is reported on stderr after `who`. False, with an empty text and the
// reason in `error`, when the file could not be read.
bool ReadProgramText(const char* who, const std::string& path, char* text, std::string* error);

// The line after an error name: "FILE:LINE:COLUMN: error: NAME: detail" on stderr.
void PrintAssemblyDiagnostic(const std::string& path, const char* name,
                             const AssemblyDiagnostic& diagnostic);
// The same in short, for the window: "line 3:5 NAME: detail - the previous program keeps running".
std::string AssemblyNotice(const char* name, const AssemblyDiagnostic& diagnostic);
