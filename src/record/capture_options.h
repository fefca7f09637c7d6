// zuno's options for its pictures, the same on both hosts: --record FILE and --captures DIR
// (each also as --name=VALUE).
#pragma once

struct CaptureOptions {
  const char* record = nullptr;
  const char* captures = nullptr;
};

// When argv[*i] is one of the two: takes it (and its value, stepping *i) and returns -1, or the
// usage status 2 after saying what is wrong. 0 when it is neither.
int TakeCaptureOption(int argc, char** argv, int* i, CaptureOptions* options);

// What the options ask for, before any window exists. When the --record file cannot be made,
// says why on stderr and ends the process with the usage status 2.
void ApplyCaptureOptions(const CaptureOptions& options);
