/*
 * Clears windowNoticeEnabled on request and compacts argv in place, so that later parsing does not
 * meet the option.
 */
#include "programs/notice_option.h"

#include <cstdlib>
#include <cstring>

#include "machine/window_notice.h"

void ChooseWindowNotices(int* argc, char** argv) {
  const char* off = std::getenv("ZUNO_NO_OVERLAY");
  if (off && *off) windowNoticeEnabled = false;
  int kept = 1;
  bool operands = false;  // after "--" every argument is a file name, this one too
  for (int i = 1; i < *argc; i++) {
    if (!operands && !std::strcmp(argv[i], "--no-overlay")) {
      windowNoticeEnabled = false;
      continue;
    }
    if (!std::strcmp(argv[i], "--")) operands = true;
    // kept is at most i, so no unread argument is overwritten.
    argv[kept++] = argv[i];
  }
  if (kept < *argc) argv[kept] = nullptr;
  *argc = kept;
}
