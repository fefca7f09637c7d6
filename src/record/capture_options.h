// zuno's options for its pictures and recordings, the same on both hosts: --record FILE,
// --captures DIR and --record-input FILE (each also as --name=VALUE).
#pragma once

struct CaptureOptions {
  const char* record = nullptr;
  const char* captures = nullptr;
  const char* recordInput = nullptr;
};

// When argv[*i] is one of them: takes it (and its value, stepping *i) and returns -1, or the
// usage status 2 after saying what is wrong. 0 when it is neither.
int TakeCaptureOption(int argc, char** argv, int* i, CaptureOptions* options);

// What the options ask for, before any window exists. When the file of --record or
// --record-input cannot be made, says why on stderr and ends the process with the usage status 2.
void ApplyCaptureOptions(const CaptureOptions& options);
