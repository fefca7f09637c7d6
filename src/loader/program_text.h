// Reading a program file's text, as every load, zuno-as and zuno-run do it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "assembler/assemble.h"
#include "loader/program_trust.h"
#include "platform/files.h"

constexpr size_t ProgramTextLimit = 8191;  // SourceArea keeps one byte for the terminating zero

enum ProgramRead {
  TextRead,     // the whole file is in the text
  TextTooLong,  // the file holds more than ProgramTextLimit bytes: its first ones are in the text
  TextNotRead,  // it could not be read: the text is as it was
  TextRefused,  // others can change it or its folder, so its code may not run: the text is not to be used
};

// Reads the file at `path` into `text` (room for ProgramTextLimit + 1 bytes) and zero-terminates
// it; the text then ends at its first zero byte. `length` receives the file's length in bytes
// (for a file that is too long, at least ProgramTextLimit + 1), `error` the reason it could not
// be read, `stamp` (when given) the stamp of the file read and `access` who can change the very
// file that was read. Nothing is written into `text` unless the read succeeds.
ProgramRead ReadProgramText(const std::string& path, char* text, uint64_t* length, std::string* error,
                            FileStamp* stamp = nullptr, FileAccess* access = nullptr, bool* held = nullptr);

// The program file as one read found it, to be loaded wherever it was read: a reload reads it on
// the watcher's thread, so that a slow mount delays the load and never the window.
struct ProgramFileRead {
  ProgramRead read = TextNotRead;
  uint64_t length = 0;  // as ReadProgramText gives it
  FileStamp stamp;      // of the file that was read
  std::string error;    // why it could not be read
  bool changedWhileRead = false;  // the file at the path was not the file read, as it was read
  bool held = false;    // because another program holds it without sharing (Windows), for now
  TrustVerdict trust;   // refused: others can change it or its folder (TextRefused, unless --trust)
  char text[ProgramTextLimit + 1] = {};
};

// Reads the program file at `path` into `file`: where every load opens the program file. Its
// folder is judged first, then the file as it was opened; nothing is told (AcceptTrustVerdict).
void ReadProgramFile(const std::string& path, ProgramFileRead* file);

// What the assembler takes of a text: everything after a byte-order mark (EF BB BF) at its very
// start, which several editors write and none shows.
const char* TextAfterByteOrderMark(const char* text);

// A text whose lines end in a carriage return alone is one line to the assembler (and to a
// script reader): "PATH:LINE: warning: ..." on stderr then.
void WarnLoneCarriageReturns(const std::string& path, const char* text);

// The error of a file too long for SourceArea: "TooLarge", with how long it is.
constexpr const char TooLongErrorName[] = "TooLarge";
AssemblyDiagnostic TooLongDiagnostic(uint64_t length);

// The line after an error name: "FILE:LINE:COLUMN: error: NAME: detail" on stderr.
void PrintAssemblyDiagnostic(const std::string& path, const char* name,
                             const AssemblyDiagnostic& diagnostic);
// The same in short, for the window: "line 3:5 NAME: detail - the previous program keeps running",
// the detail without its closing pointer into syntax.md.
std::string AssemblyNotice(const char* name, const AssemblyDiagnostic& diagnostic);
