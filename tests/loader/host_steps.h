// Steps that the host tests share: a host that cleans up after itself, a start on a given
// program, and changes made in one step.
#pragma once
#include <string>
#include <vector>

#include "host_process.h"

struct Host {
  HostProcess process = PrepareHost();
  ~Host() { StopHost(process); }
};

void Pause(int ms);

// Whether a finished load at `after` or later shows `text`.
bool HasLoadOf(const HostLog& log, const std::string& text, size_t after);

// Whether the reload with this index has entered its EventLoad.
bool ReloadRunning(const HostLog& log, size_t index);

// Starts a host on a folder that holds `program` and waits for its first load.
void StartWithProgram(HostProcess& host, const std::string& program,
                      std::vector<std::string> environment = {});

// Starts on `ret`, moves `next` in, and returns once that reload is held inside its EventLoad by
// the file whose path it returns: changes made now all come during one reload; removing the file
// lets it go on.
std::string StartWithTheNextReloadHeld(HostProcess& host, const std::string& next);

// Moves a text into kelp.s in one step, so that it reaches the folder as a single change.
void MoveInto(const HostProcess& host, const std::string& text);
