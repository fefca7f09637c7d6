// System libraries taken from the system folder only. The default search begins in the program's
// own folder, and the zip is unpacked anywhere (often into Downloads): a file there named like a
// system library would run inside ZUNO. Libraries that are not always taken from the system
// (KnownDLLs) are therefore not imported but loaded here at run time.
#pragma once
#include <windows.h>

// Makes the system folder the only place later loads search, for every library (and for the
// libraries those import). Called first thing.
void SearchSystemFolderOnly();

// The system library `name`, from the system folder only; null when it is missing.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Function `name` of system library `library`; null when either is missing.
template <typename Call>
Call SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) module = LoadSystemLibrary(library);
  if (!module) return nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Whether this runs under Wine (its ntdll has wine_get_version).
bool RunningUnderWine();
