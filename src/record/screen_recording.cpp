#include "record/screen_recording.h"

#include <cstdio>

#include "machine/guest_map.h"
#include "platform/log_queue.h"
#include "platform/process.h"
#include "record/picture_files.h"

static int (*windowBlit)();
static std::string recordingPath;
static uint32_t recordingStart;
static bool recordingBroken;

// The window's blit, then the picture it presented (Screen is as blit read it: guest code waits).
// Installed only while recording, so that the window's own blit path stays as it is.
static int RecordingBlit() {
  int status = windowBlit();
  if (!recordingBroken && !AddGifFrame(GuestBytes(Screen), TickCountNow())) {
    recordingBroken = true;  // said once; the window goes on
    ErrorPrint("zuno: recording to %s failed; later frames are not recorded\n",
                 recordingPath.c_str());
  }
  return status;
}

bool OpenScreenRecording(const char* path, std::string* error) {
  if (!BeginGif(path, RecordingScale, error)) return false;
  recordingPath = path;
  return true;
}

void RecordBlits(MachineHooks* hooks) {
  if (!GifOpen()) return;
  recordingStart = TickCountNow();
  windowBlit = hooks->blit;
  hooks->blit = RecordingBlit;
  hooks->beforeProcessEnd = FinishScreenRecording;
}

void FinishScreenRecording() {
  if (!GifOpen()) return;
  static const uint8_t black[ScreenSize] = {};
  if (GifFrameCount() == 0) AddGifFrame(black, recordingStart);  // the window never showed more
  std::string error;
  if (!EndGif(TickCountNow(), &error))
    ErrorPrint("zuno: the recording %s is incomplete: %s\n", recordingPath.c_str(),
                 error.c_str());
}
