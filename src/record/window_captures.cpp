#include "record/window_captures.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/window_notice.h"
#include "platform/files.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "record/capture_writer.h"

constexpr uint32_t SavedShownMs = 4000;   // how long the band says what was saved
constexpr uint32_t FailureShownMs = 8000;  // and what went wrong

static struct {
  std::string folder;  // --captures; empty: the user's pictures folder
  uint8_t shown[ScreenSize];  // Screen as the last blit showed it (black before the first)
  int (*windowBlit)();
  EventEntry keyDown, keyUp, tick;  // the hooks the captures stand in front of
  bool keyHeld[2];                  // F8, F9: auto-repeats take no second picture
  bool recording;
  uint32_t recordingId;
  std::string recordingPath;
  uint64_t framesQueued;
  uint32_t recordingStart;
  std::string message;  // the band's word after REC, until messageUntil
  uint32_t messageUntil;
  std::vector<CaptureResult> results;
  std::FILE* fromStart;  // --record's file, until the captures start
  std::string fromStartPath;
  void (*frameObserver)(const uint8_t* screen, uint32_t clock);
  void (*processEnd)();  // what the hooks did at the end before
} captures;

void ObserveShownFrames(void (*observer)(const uint8_t* screen, uint32_t clock)) {
  captures.frameObserver = observer;
}

void ChooseCaptureFolder(const char* folder) { captures.folder = folder; }

static std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

static void ShowStatus() {
  std::string text = captures.recording ? "REC" : "";
  if (!captures.message.empty()) text += (text.empty() ? "" : "  ") + captures.message;
  ShowWindowStatus(text);
}

static void SayInBand(const std::string& message, uint32_t shownMs) {
  captures.message = message;
  captures.messageUntil = TickCountNow() + shownMs;
  ShowStatus();
}

// The folder for a new file, made when missing; empty, with the band and stderr told, when
// there is none.
static std::string CaptureFolder() {
  std::string error, folder = captures.folder.empty() ? UserPicturesFolder(&error) : captures.folder;
  if (!folder.empty() && CreateFolders(folder, 0777, &error)) return folder;
  ErrorPrint("zuno: cannot save in %s: %s\n", folder.empty() ? "a pictures folder" : folder.c_str(),
             error.c_str());
  SayInBand("cannot save: " + error, FailureShownMs);
  return "";
}

// zuno-YYYYMMDD-HHMMSS.EXT in the capture folder, with -2, -3, ... when that name is taken: a
// new file, never one that was there. Null when none could be made (band and stderr told).
static std::FILE* NewCaptureFile(const char* extension, std::string* path) {
  std::string folder = CaptureFolder();
  if (folder.empty()) return nullptr;
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "zuno-%Y%m%d-%H%M%S", std::localtime(&now));
  for (int n = 1; n < 1000; n++) {
    // Appended piece by piece: mingw's g++ 12 warns wrongly (-Wrestrict) on "-" + to_string(n).
    std::string name = stamp;
    if (n > 1) {
      name += '-';
      name += std::to_string(n);
    }
    name += extension;
    *path = JoinPath(folder, name.c_str());
    if (std::FILE* file = OpenNewFile(path->c_str())) return file;
    if (errno != EEXIST) break;
  }
  std::string error = errno == EEXIST ? "every name is taken" : std::strerror(errno);
  ErrorPrint("zuno: cannot save %s: %s\n", path->c_str(), error.c_str());
  SayInBand("cannot save " + FileName(*path) + ": " + error, FailureShownMs);
  return nullptr;
}

static void TakePicture() {
  std::string path;
  std::FILE* file = NewCaptureFile(".png", &path);
  if (file && !QueuePicture(file, path, captures.shown)) {
    ErrorPrint("zuno: no picture taken: the files before it are still being written\n");
    SayInBand("busy: still writing", FailureShownMs);
  }
}

static bool StartRecording(std::FILE* file, const std::string& path) {
  if (!QueueRecordingStart(captures.recordingId + 1, file, path)) {
    ErrorPrint("zuno: no recording started: the files before it are still being written\n");
    SayInBand("busy: still writing", FailureShownMs);
    return false;
  }
  captures.recording = true;
  captures.recordingId++;
  captures.recordingPath = path;
  captures.framesQueued = 0;
  captures.recordingStart = TickCountNow();
  return true;
}

// A recording in which nothing was blitted holds the picture shown all along.
static void StopRecording() {
  uint32_t now = TickCountNow();
  if (captures.framesQueued == 0) QueueRecordingFrame(captures.shown, captures.recordingStart);
  QueueRecordingEnd(now);
  captures.recording = false;
  ShowStatus();
}

static void ToggleRecording() {
  if (captures.recording) return StopRecording();
  std::string path;
  std::FILE* file = NewCaptureFile(".gif", &path);
  if (!file || !StartRecording(file, path)) return;
  ErrorPrint("zuno: recording to %s; F9 again ends it\n", path.c_str());
  captures.message.clear();
  ShowStatus();
}

bool RecordFromStart(const char* path, std::string* error) {
  captures.fromStart = OpenFile(path, "wb");
  captures.fromStartPath = path;
  if (captures.fromStart) return true;
  *error = std::strerror(errno);
  return false;
}

static void Report(const CaptureResult& result) {
  std::string name = FileName(result.path);
  bool current = result.end == RecordingFailed && captures.recording && result.recording == captures.recordingId;
  switch (result.end) {
    case PictureSaved:
      ErrorPrint("zuno: saved %s\n", result.path.c_str());
      return SayInBand("saved " + name, SavedShownMs);
    case RecordingSaved:
      ErrorPrint("zuno: saved %s (%llu frames)\n", result.path.c_str(), (unsigned long long)result.frames);
      return SayInBand("saved " + name, SavedShownMs);
    case PictureFailed:
      ErrorPrint("zuno: cannot save %s: %s\n", result.path.c_str(), result.error.c_str());
      return SayInBand("cannot save " + name + ": " + result.error, FailureShownMs);
    case RecordingFailed:
      ErrorPrint("zuno: recording to %s failed: %s; the file holds the %llu frames written before\n",
                 result.path.c_str(), result.error.c_str(), (unsigned long long)result.frames);
      if (current) captures.recording = false;  // frames for it are dropped by the writer
      return SayInBand("recording failed: " + result.error, FailureShownMs);
  }
}

static void TakeReports() {
  TakeCaptureResults(&captures.results);
  for (const CaptureResult& result : captures.results) Report(result);
  if (!captures.message.empty() && int32_t(TickCountNow() - captures.messageUntil) >= 0) {
    captures.message.clear();
    ShowStatus();
  }
}

static int CapturingBlit() {
  int status = captures.windowBlit();
  uint32_t now = TickCountNow();
  std::memcpy(captures.shown, GuestBytes(Screen), ScreenSize);
  if (captures.recording) {
    QueueRecordingFrame(captures.shown, now);
    captures.framesQueued++;
  }
  if (captures.frameObserver) captures.frameObserver(captures.shown, now);
  return status;
}

// The host acts first, on the press and not its repeats, as for Alt+Enter; then the guest hears
// of the key as of any other.
static void CaptureKeyDown(uint32_t a, uint32_t b) {
  if (a == PictureKey || a == RecordingKey) {
    bool& held = captures.keyHeld[a - PictureKey];
    if (!held) a == PictureKey ? TakePicture() : ToggleRecording();
    held = true;
  }
  captures.keyDown(a, b);
}

static void CaptureKeyUp(uint32_t a, uint32_t b) {
  if (a == PictureKey || a == RecordingKey) captures.keyHeld[a - PictureKey] = false;
  captures.keyUp(a, b);
}

static void CaptureTick(uint32_t a, uint32_t b) {
  TakeReports();
  captures.tick(a, b);
}

void CaptureFromWindow(MachineHooks* hooks) {
  captures.windowBlit = hooks->blit;
  hooks->blit = CapturingBlit;
  captures.keyDown = HostHooks[SlotKeyDown];
  HostHooks[SlotKeyDown] = CaptureKeyDown;
  captures.keyUp = HostHooks[SlotKeyUp];
  HostHooks[SlotKeyUp] = CaptureKeyUp;
  captures.tick = HostHooks[SlotTick];
  HostHooks[SlotTick] = CaptureTick;
  captures.processEnd = hooks->beforeProcessEnd;
  hooks->beforeProcessEnd = FinishCaptures;
  // The writer's thread starts only now, after guest memory has its place.
  if (captures.fromStart && StartRecording(captures.fromStart, captures.fromStartPath)) ShowStatus();
}

void FinishCaptures() {
  if (captures.recording) StopRecording();
  WaitForCaptureWriter();
  TakeCaptureResults(&captures.results);
  for (const CaptureResult& result : captures.results) Report(result);
  if (uint64_t dropped = DroppedRecordingFrames())
    ErrorPrint("zuno: %llu frames were left out of recordings: the disk did not keep up\n",
               (unsigned long long)dropped);
  if (captures.processEnd) captures.processEnd();
}
