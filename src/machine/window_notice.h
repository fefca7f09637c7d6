// The line or two the window shows over the bottom of the picture when a save did not load or the
// program was stopped, until the next load places code. Only the host draws it: guest memory
// never holds it, and pictures saved from Screen never show it.
#pragma once
#include <cstdint>
#include <string>

#include "machine/guest_guard.h"

// The text shown now; empty when there is none.
extern std::string windowNotice;
// The host's own short word beside it (a recording runs, a picture was saved), which only the host
// clears; empty when there is none. Shown in a band as narrow as its text, or first in the
// notice's band when there is a notice too.
extern std::string windowStatus;
// Grows at every change of windowNotice, so that a renderer redraws its band only then.
extern uint32_t windowNoticeVersion;
// False when the user asked for no notices (--no-overlay, ZUNO_NO_OVERLAY).
extern bool windowNoticeEnabled;
// The windowNoticeVersion of the last frame presented: every frame shows the notice as it is then.
extern uint32_t windowNoticeShownVersion;

// Showing or clearing the notice only marks it for the next frame, so that nothing is presented
// in the middle of a load (a present can wait a whole frame). At the end of each pass of the main
// loop, this presents the picture again (the machine hook noticeChanged) when no frame has shown
// the notice since it changed.
void PresentChangedNotice();

void ShowWindowNotice(const std::string& text);
void ClearWindowNotice();
// Changes windowStatus (an empty text clears it); nothing happens when it is already `text`.
void ShowWindowStatus(const std::string& text);

// "SIGSEGV at line 12 - back to the last good program": the stop's name, its source line (0:
// none, then its address) and what runs now.
std::string GuestStopNotice(const GuestStop& stop, int line, bool rolledBack);
