#include "record/input_replay.h"

#include <cstdio>

#include "loader/load_program.h"
#include "loader/program_text.h"
#include "machine/events.h"
#include "machine/main_loop.h"
#include "platform/process.h"
#include "record/headless_run.h"

struct RecordedFrame {
  uint32_t clock;
  uint64_t sum;
};

static struct {
  std::vector<RecordedFrame> frames;
  ReplayResult* result;
} replay;

// The frame blit showed now against the recording's frame of the same number.
static void CheckFrame() {
  ReplayResult& result = *replay.result;
  result.frames = blitCount;
  bool known = blitCount <= replay.frames.size();
  if (known) headlessClock = replay.frames[blitCount - 1].clock;
  if (result.differsAt) return;
  if (!known || ScreenChecksum(shownPicture) != replay.frames[blitCount - 1].sum) {
    result.differsAt = blitCount;
    result.differsAtTick = result.ticks;
  }
}

static bool Load(const RecordedItem& item, const std::string& folder, const char* scriptName) {
  std::string path = folder + item.file;
  static ProgramFileRead file;
  ReadProgramFile(path, &file);
  if (file.read == TextNotRead) {
    std::fprintf(stderr, "%s:%d: error: cannot read %s: %s\n", scriptName, item.line, path.c_str(), file.error.c_str());
    return false;
  }
  LoadProgramRead(path, file, nullptr);
  return true;
}

// As the window delivers them: a tick through the main loop's own step, so that it counts as
// handled for the rollback, with the recorded tickCount (milliseconds as the clock's reading).
static void Deliver(const RecordedItem& item, ReplayResult* result) {
  if (item.slot != SlotTick) return HostHooks[item.slot](item.a, item.b);
  result->ticks++;
  DeliverTick(item.a, uint64_t(item.b) * 1000000, ClockNanoseconds());
}

bool ReplayRecording(const std::vector<RecordedItem>& items, const std::string& folder, const char* scriptName,
                     uint32_t tickLimit, ReplayResult* result) {
  replay.result = result;
  for (const RecordedItem& item : items)
    if (item.kind == RecordedBlit) replay.frames.push_back({item.a, item.sum});
  result->recorded = replay.frames.size();
  headlessBlitSeen = CheckFrame;
  uint32_t lastClock = 0;  // of the last tick or frame: where a recording without its end stops
  bool ended = false;
  for (const RecordedItem& item : items) {
    if (item.kind == RecordedEvent && item.slot == SlotTick && result->ticks >= tickLimit) break;
    switch (item.kind) {
      case RecordedLoad:
        if (!Load(item, folder, scriptName)) return false;
        break;
      case RecordedEvent:
        if (item.slot == SlotTick) lastClock = item.b;
        Deliver(item, result);
        break;
      case RecordedBlit: lastClock = item.a; break;
      case RecordedEnd: result->endClock = item.a, ended = true; break;
    }
  }
  if (!ended) result->endClock = lastClock + TickInterval;
  if (!result->differsAt && result->frames < result->recorded && result->ticks < tickLimit) {
    result->differsAt = result->frames + 1;
    result->differsAtTick = result->ticks;
  }
  return true;
}
