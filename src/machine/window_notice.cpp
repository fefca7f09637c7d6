/*
 * Holds the notice and status texts with one version number for both. The setters only store text
 * and raise the version; PresentChangedNotice later compares it with the version last shown and
 * calls the hook when they differ.
 */
#include "machine/window_notice.h"

#include <cinttypes>
#include <cstdio>

#include "machine/machine_hooks.h"

std::string windowNotice;
std::string windowStatus;
uint32_t windowNoticeVersion;
bool windowNoticeEnabled = true;
uint32_t windowNoticeShownVersion;

static void NoticeChanged() { ++windowNoticeVersion; }

void PresentChangedNotice() {
  if (windowNoticeShownVersion != windowNoticeVersion && machineHooks.noticeChanged) machineHooks.noticeChanged();
}

void ShowWindowNotice(const std::string& text) {
  windowNotice = text;
  NoticeChanged();
}

void ClearWindowNotice() {
  // Clearing an empty notice must not raise the version, or the picture would be presented again
  // for nothing.
  if (windowNotice.empty()) return;
  windowNotice.clear();
  NoticeChanged();
}

void ShowWindowStatus(const std::string& text) {
  if (windowStatus == text) return;
  windowStatus = text;
  NoticeChanged();
}

std::string GuestStopNotice(const GuestStop& stop, int line, bool rolledBack) {
  // Room enough: the longest address takes 19 bytes, "0x", 16 digits and the terminator.
  char where[48];
  if (line > 0)
    std::snprintf(where, sizeof where, "line %d", line);
  else
    std::snprintf(where, sizeof where, "0x%" PRIx64, stop.rip);
  const char* after = rolledBack ? "back to the last good program" : "stopped until the next save";
  return std::string(GuestStopName(stop)) + " at " + where + " - " + after;
}
