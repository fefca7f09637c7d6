// One writer thread over a ring of jobs. The main thread fills a slot and then publishes it; the
// writer works on the oldest slot in place and frees it only when done, so neither waits for the
// other except for the moment of taking the lock.
#include "record/capture_writer.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "machine/guest_map.h"
#include "platform/files.h"
#include "record/picture_files.h"

enum JobKind { JobPicture, JobStart, JobFrame, JobEnd };

struct Job {
  JobKind kind;
  uint32_t id;
  uint32_t clock;
  std::FILE* file;
  std::string path;
  uint8_t frame[ScreenSize];
};

// Frames never take the last slots: a start or a picture always leaves room for an end.
constexpr int ControlSlots = 8;
constexpr int SlotCount = CaptureQueueFrames + ControlSlots;

// Never destroyed: the writer waits on it until the process ends, and destroying a condition
// variable that a thread waits on hangs the exit.
struct WriterQueue {
  std::mutex lock;
  std::condition_variable workQueued, jobDone;
  Job* slots;  // SlotCount, made once with the thread
  int head, count;
  bool started;
  std::vector<CaptureResult> results;
  uint64_t dropped;
};
static WriterQueue& queue = *new WriterQueue();

// The writer's own state, touched by its thread only.
static struct {
  bool recording;  // a GIF is open for the current recording
  uint32_t id;
  std::string path;
} writer;

static void Report(CaptureEnd end, uint32_t id, const std::string& path, const std::string& error,
                   uint64_t frames) {
  std::lock_guard<std::mutex> hold(queue.lock);
  queue.results.push_back({end, id, path, error, frames});
}

static void WritePicture(Job& job) {
  std::string error;
  if (WriteScreenPngOn(job.file, job.frame, DefaultPictureScale, &error))
    return Report(PictureSaved, 0, job.path, "", 1);
  RemoveFile(job.path.c_str());
  Report(PictureFailed, 0, job.path, error, 0);
}

static void StartGif(Job& job) {
  std::string error;
  writer.id = job.id;
  writer.path = job.path;
  writer.recording = BeginGifOn(job.file, RecordingScale, &error);
  if (writer.recording) return;
  RemoveFile(job.path.c_str());  // not even a GIF's start could be written: no file is left
  Report(RecordingFailed, job.id, job.path, error, 0);
}

static void EndGifOf(uint32_t clock) {
  std::string error;
  bool written = EndGif(clock, &error);
  writer.recording = false;
  Report(written ? RecordingSaved : RecordingFailed, writer.id, writer.path, error, GifPicturesWritten());
}

static void AddFrame(Job& job) {
  if (writer.recording && !AddGifFrame(job.frame, job.clock)) EndGifOf(job.clock);
}

static void DoJob(Job& job) {
  switch (job.kind) {
    case JobPicture: return WritePicture(job);
    case JobStart: return StartGif(job);
    case JobFrame: return AddFrame(job);
    case JobEnd:
      if (writer.recording) EndGifOf(job.clock);
      return;
  }
}

static void RunWriter() {
  for (;;) {
    Job* job;
    {
      std::unique_lock<std::mutex> hold(queue.lock);
      queue.workQueued.wait(hold, [] { return queue.count > 0; });
      job = &queue.slots[queue.head];
    }
    DoJob(*job);
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.head = (queue.head + 1) % SlotCount;
    queue.count--;
    queue.jobDone.notify_all();
  }
}

// The next free slot, or null when `limit` slots are in use. Filled outside the lock: the writer
// does not look at it before Publish.
static Job* FreeSlot(int limit) {
  std::lock_guard<std::mutex> hold(queue.lock);
  if (!queue.started) {
    queue.slots = new Job[SlotCount];
    queue.started = true;
    std::thread(RunWriter).detach();
  }
  if (queue.count >= limit) return nullptr;
  return &queue.slots[(queue.head + queue.count) % SlotCount];
}

static void Publish() {
  std::lock_guard<std::mutex> hold(queue.lock);
  queue.count++;
  queue.workQueued.notify_one();
}

static bool QueueFileJob(JobKind kind, uint32_t id, std::FILE* file, const std::string& path,
                         const uint8_t* screen) {
  Job* job = FreeSlot(SlotCount - 1);
  if (!job) {
    std::fclose(file);
    RemoveFile(path.c_str());
    return false;
  }
  job->kind = kind;
  job->id = id;
  job->file = file;
  job->path = path;
  if (screen) std::memcpy(job->frame, screen, ScreenSize);
  Publish();
  return true;
}

bool QueuePicture(std::FILE* file, const std::string& path, const uint8_t* screen) {
  return QueueFileJob(JobPicture, 0, file, path, screen);
}

bool QueueRecordingStart(uint32_t id, std::FILE* file, const std::string& path) {
  return QueueFileJob(JobStart, id, file, path, nullptr);
}

// A full queue: the newest waiting frame gives way to this one, unless the writer may already be
// at it (the only one waiting) or the newest job is no frame.
static void ReplaceNewestFrame(const uint8_t* screen, uint32_t clock) {
  std::lock_guard<std::mutex> hold(queue.lock);
  queue.dropped++;
  if (queue.count < 2) return;
  Job& newest = queue.slots[(queue.head + queue.count - 1) % SlotCount];
  if (newest.kind != JobFrame) return;
  std::memcpy(newest.frame, screen, ScreenSize);
  newest.clock = clock;
}

void QueueRecordingFrame(const uint8_t* screen, uint32_t clock) {
  Job* job = FreeSlot(CaptureQueueFrames);
  if (!job) return ReplaceNewestFrame(screen, clock);
  job->kind = JobFrame;
  job->clock = clock;
  std::memcpy(job->frame, screen, ScreenSize);
  Publish();
}

void QueueRecordingEnd(uint32_t clock) {
  Job* job = FreeSlot(SlotCount);
  if (!job) {  // cannot happen while starts leave room for their ends; wait rather than lose it
    std::unique_lock<std::mutex> hold(queue.lock);
    queue.jobDone.wait(hold, [] { return queue.count < SlotCount; });
    job = &queue.slots[(queue.head + queue.count) % SlotCount];
  }
  job->kind = JobEnd;
  job->clock = clock;
  Publish();
}

void TakeCaptureResults(std::vector<CaptureResult>* results) {
  results->clear();
  std::lock_guard<std::mutex> hold(queue.lock);
  if (!queue.results.empty()) results->swap(queue.results);
}

void WaitForCaptureWriter() {
  std::unique_lock<std::mutex> hold(queue.lock);
  queue.jobDone.wait(hold, [] { return queue.count == 0; });
}

uint64_t DroppedRecordingFrames() {
  std::lock_guard<std::mutex> hold(queue.lock);
  return queue.dropped;
}
