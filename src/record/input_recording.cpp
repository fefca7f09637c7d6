#include "record/input_recording.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "loader/load_program.h"
#include "machine/events.h"
#include "machine/guest_guard.h"
#include "platform/files.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "record/recorded_script.h"
#include "record/window_captures.h"

static struct {
  std::FILE* file;  // unbuffered: each event's lines go out in one write, so a kill loses none
  std::string path, stem;  // stem: the path without its extension, for the texts beside it
  std::string pending;     // lines not yet written
  bool failed;
  EventEntry hooks[EventSlotCount];  // the ones the recording stands in front of
  std::vector<std::string> texts;    // every text loaded so far: text i is stem.(i+1).s
  uint64_t stops;                    // guestStopCount when last looked
  void (*processEnd)();
} recording;

// Writes what is pending; a failure is said once and the window goes on without the recording.
static void Flush() {
  if (recording.failed || recording.pending.empty()) return;
  errno = 0;
  if (std::fwrite(recording.pending.data(), 1, recording.pending.size(), recording.file) != recording.pending.size()) {
    recording.failed = true;
    ErrorPrint("zuno: recording the input to %s failed: %s; it holds the events until here\n",
               recording.path.c_str(), std::strerror(errno ? errno : EIO));
  }
  recording.pending.clear();
}

// A stop that came during the event just written: the replay stops there too, by itself.
static void NoteStops() {
  if (guestStopCount == recording.stops) return;
  recording.stops = guestStopCount;
  char note[160];
  std::snprintf(note, sizeof note, "# stopped: %s at 0x%" PRIx64 " (the replay stops there too; a rollback or a load follows)\n",
                GuestStopName(lastGuestStop), lastGuestStop.rip);
  recording.pending += note;
}

// One hook per slot, so that each knows its own.
template <int slot>
static void RecordEvent(uint32_t a, uint32_t b) {
  recording.pending += RecordedEventLine(slot, a, b);
  recording.hooks[slot](a, b);
  NoteStops();
  Flush();
}

template <int... slots>
static void WrapHooks(std::integer_sequence<int, slots...>) {
  ((recording.hooks[slots] = HostHooks[slots], HostHooks[slots] = RecordEvent<slots>), ...);
}

static void RecordFrame(const uint8_t* screen, uint32_t clock) {
  char line[64];
  std::snprintf(line, sizeof line, "blit %u %016" PRIx64 "\n", clock, ScreenChecksum(screen));
  recording.pending += line;
}

// The name of the file beside the script that holds `text`, written once per different text.
static std::string TextFile(const std::string& text) {
  for (size_t i = 0; i < recording.texts.size(); i++)
    if (recording.texts[i] == text) return recording.stem + "." + std::to_string(i + 1) + ".s";
  recording.texts.push_back(text);
  std::string path = recording.stem + "." + std::to_string(recording.texts.size()) + ".s";
  std::FILE* file = OpenFile(path.c_str(), "wb");
  bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written) ErrorPrint("zuno: cannot write %s, a text of the input recording: %s\n", path.c_str(), std::strerror(errno));
  return path;
}

static std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A text too long to load stays too long: one byte more than fits.
static void RecordLoad(const ProgramFileRead& file) {
  std::string text(file.text, std::min<uint64_t>(file.length, ProgramTextLimit));
  if (file.read == TextTooLong) text += '\n';
  NoteStops();  // of the load before  // the blits of the last event before the load's line
  recording.pending += "load " + BaseName(TextFile(text)) + "\n";
  Flush();
}

static void EndRecording() {
  NoteStops();
  char line[32];
  std::snprintf(line, sizeof line, "end %u\n", TickCountNow());
  recording.pending += line;
  Flush();
  if (recording.processEnd) recording.processEnd();
}

bool OpenInputRecording(const char* path, std::string* error) {
  recording.file = OpenFile(path, "wb");
  if (!recording.file) {
    *error = std::strerror(errno);
    return false;
  }
  std::setvbuf(recording.file, nullptr, _IONBF, 0);
  recording.path = path;
  std::string base = BaseName(path);
  size_t dot = base.rfind('.');
  recording.stem = recording.path.substr(0, recording.path.size() - base.size() +
                                                (dot == std::string::npos || dot == 0 ? base.size() : dot));
  recording.pending = "# zuno input recording: zuno-run --input " + base + " plays it back\n";
  Flush();
  return !recording.failed || (*error = "it cannot be written", false);
}

void RecordInputFromWindow(MachineHooks* hooks) {
  if (!recording.file) return;
  // The slots whose events the window gives guest code; the load comes through WatchLoads.
  WrapHooks(std::integer_sequence<int, SlotTick, SlotMouseMove, SlotMouseDown, SlotMouseUp, SlotMouseWheel,
                                  SlotKeyDown, SlotKeyUp, SlotSysKeyDown, SlotSysKeyUp>());
  ObserveShownFrames(RecordFrame);
  WatchLoads(RecordLoad);
  recording.stops = guestStopCount;
  recording.processEnd = hooks->beforeProcessEnd;
  hooks->beforeProcessEnd = EndRecording;
}
