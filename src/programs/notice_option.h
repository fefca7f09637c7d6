// zuno's choice of the window's notices, from its command line and environment.
#pragma once

// Takes the user's choice: notices are off with a ZUNO_NO_OVERLAY that is set and not empty, or
// with the option --no-overlay before any "--", which is removed from argv (argc counts what is
// left).
void ChooseWindowNotices(int* argc, char** argv);
