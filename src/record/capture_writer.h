// The window's pictures and recordings are encoded and written on a thread of their own, so that
// neither the encoder nor a slow disk ever holds up a tick or a blit. The main thread queues the
// work, the writer does it in the same order (a recording that is still being finished is
// finished before the next one starts) and reports each end back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Window pixels per Screen pixel in a recording: 512 x 288.
constexpr int RecordingScale = 4;

enum CaptureEnd { PictureSaved, PictureFailed, RecordingSaved, RecordingFailed };

struct CaptureResult {
  CaptureEnd end;
  uint32_t recording;  // the recording it ends (RecordingSaved, RecordingFailed)
  std::string path;
  std::string error;  // why it failed
  uint64_t frames;    // the frames in the finished GIF
};

// The frames the queue holds at most: a disk that stops for seconds does not stop the window,
// and the memory stays the same however long a recording runs.
constexpr int CaptureQueueFrames = 256;

// A PNG of `screen` at the default scale into `file` (which the writer closes; a file that could
// not be written whole is removed). False, with the file closed and removed, when the queue
// is full.
bool QueuePicture(std::FILE* file, const std::string& path, const uint8_t* screen);

// Starts recording `id` into `file`; the frames that follow belong to it until its end.
// False, with the file closed and removed, when the queue is full.
bool QueueRecordingStart(uint32_t id, std::FILE* file, const std::string& path);

// The next frame of the recording, shown from `clock` (milliseconds, 32 bits). When the queue
// is full, it takes the place of the newest frame still waiting, which would then never be on
// screen for long: counted in DroppedRecordingFrames.
void QueueRecordingFrame(const uint8_t* screen, uint32_t clock);

// Ends the recording, its last frame shown until `clock`. Always queued: an end is never lost.
void QueueRecordingEnd(uint32_t clock);

// The ends reported since the last call, in order. Nothing is allocated when there are none.
void TakeCaptureResults(std::vector<CaptureResult>* results);

// Waits until everything queued so far is written.
void WaitForCaptureWriter();

// Frames that a full queue made the writer skip, since the start.
uint64_t DroppedRecordingFrames();
