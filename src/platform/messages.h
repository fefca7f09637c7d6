// The window event queue, as plain messages the window procedure handles one by one.
#pragma once
#include <cstdint>

enum MessageKind : uint32_t {
  MsgNone,
  MsgDestroy,        // the window was closed
  MsgSize,           // a = client width, b = client height
  MsgKeyDown,        // a = virtual-key code
  MsgKeyUp,
  MsgSysKeyDown,     // Alt held, Alt itself, F10
  MsgSysKeyUp,
  MsgMouseMove,      // a = x, b = y in window client coordinates
  MsgMouseDown,      // a = button 0 left, 1 middle, 2 right; b unused
  MsgMouseUp,
  MsgMouseWheel,     // a = signed movement, 120 per notch
  MsgMouseLeave,     // the pointer left the window
  MsgExposed,        // the window needs its picture again
  MsgRenderReset,    // the renderer lost its targets or device
  MsgProgramChanged, // the watcher asks for a reload
  MsgChar,           // a = the low byte of a typed character (Windows)
  MsgSysChar,        // the same with Alt held
};

struct Message {
  MessageKind kind;
  int32_t a;
  int32_t b;
};

// Starts the event queue (no display needed). Runs at start-up before the watcher exists.
void InitMessageQueue();

using WindowProc = void (*)(const Message& message);
void SetWindowProc(WindowProc proc);

// Waits until a message may be pending or timeoutNs have passed since `now`, the caller's last
// reading of ClockNanoseconds (rounded up to what the system can wait for). True when messages may
// be pending: the caller must pump. False when the wait ran out with nothing come: it need not.
bool WaitMessage(uint64_t now, uint64_t timeoutNs);
// Dispatches every pending message; returns false when the quit message was met
// (the caller ends the process at once).
bool PumpMessages();

// Makes the next PumpMessages return false once the messages before it are handled.
void PostQuit();

// From now on an interrupt from the terminal or a request to end (SIGINT, SIGTERM, SIGHUP) ends
// the process as closing the window does: the next pump meets the quit message. A second one
// ends it at once, as without this call. For a recording that must be finished.
void QuitOnInterrupt();

// From the watcher thread: queues MsgProgramChanged. False when it could not be queued.
bool PostProgramChanged();
