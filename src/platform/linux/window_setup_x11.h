// What went wrong with the X server while the window was set up.
#pragma once
#include <string>

// True, with the refused request in `what`, when the X server refused one of the setup's
// requests (a protocol error) since BeginWindowSetup.
bool XErrorInWindowSetup(std::string* what);
