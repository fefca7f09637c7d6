// The message queue over the thread's Win32 queue. Until the display brings the main window, a
// message-only window receives the watcher's reload requests, sent with SendMessageW so that the
// watcher waits until the reload has run.
#include <windows.h>

#include "platform/messages.h"
#include "platform/windows/system_library_win32.h"
#include "platform/windows/tick_timer_win32.h"

constexpr UINT ProgramChangedMessage = WM_APP + 1;
constexpr UINT QuitRequestMessage = WM_APP + 2;

static WindowProc windowProc;
static HWND queueWindow;
static DWORD mainThreadId;
static volatile LONG interruptsSeen;

static void Deliver(MessageKind kind) {
  if (windowProc) windowProc(Message{kind, 0, 0});
}

static LRESULT CALLBACK QueueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case ProgramChangedMessage: Deliver(MsgProgramChanged); return 0;
    case QuitRequestMessage: ::PostQuitMessage(0); return 0;
    case WM_DESTROY: Deliver(MsgDestroy); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The tick's wait. Real Windows wakes a thread only on its system timer, every 15.6 ms unless a
// process asks for more, so a 30 ms wait would return after 31 or 47 ms. A high-resolution
// waitable timer (Windows 10 1803 on) wakes within about half a millisecond without changing the
// system's timer; before that the flag is refused with ERROR_INVALID_PARAMETER and the process
// raises the system timer to 1 ms instead. That setting ends with the process, which never
// undoes it (timeEndPeriod) since it ends without tearing anything down.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

TickTimerKind tickTimerKind;
unsigned tickPeriodResult = ~0u;
static HANDLE tickTimer;
static bool tickTimerSet;       // set and not yet gone off
static uint64_t tickTimerDue;   // the reading it is set for

static void RaiseSystemTimer() {
  using TimeBeginPeriod = UINT(WINAPI*)(UINT);
  auto begin = SystemFunction<TimeBeginPeriod>(L"winmm.dll", "timeBeginPeriod");
  tickPeriodResult = begin ? begin(1) : ~0u;
  tickTimerKind = TickTimerSystemPeriod;
}

void CreateTickTimer(bool highResolution) {
  if (tickTimer) CloseHandle(tickTimer);
  tickTimer = nullptr;
  tickTimerSet = false;
  if (highResolution) {
    tickTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_MODIFY_STATE | SYNCHRONIZE);
  }
  if (tickTimer) {
    tickTimerKind = TickTimerHighResolution;
  } else {
    RaiseSystemTimer();
  }
}

void InitMessageQueue() {
  mainThreadId = GetCurrentThreadId();
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = QueueWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZUNO Queue Class";
  RegisterClassW(&windowClass);
  queueWindow = CreateWindowExW(0, windowClass.lpszClassName, L"ZUNO", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, nullptr);
  if (tickTimerKind == TickTimerNone) CreateTickTimer(true);
}

void SetWindowProc(WindowProc proc) { windowProc = proc; }

// Sets the timer for `now` + timeoutNs, unless it is already set for that time: a pass woken by
// a message waits again for the same tick without a call.
static void SetTickTimer(uint64_t now, uint64_t timeoutNs) {
  uint64_t due = now + timeoutNs;
  if (tickTimerSet && tickTimerDue == due) return;
  LARGE_INTEGER relative;
  relative.QuadPart = -(LONGLONG)((timeoutNs + 99) / 100);  // 100 ns units, rounded up
  tickTimerSet = SetWaitableTimer(tickTimer, &relative, 0, nullptr, nullptr, FALSE);
  tickTimerDue = due;
}

// Input already queued, and sent messages, end the wait at once (MWMO_INPUTAVAILABLE).
bool WaitMessage(uint64_t now, uint64_t timeoutNs) {
  DWORD result;
  if (tickTimer && timeoutNs > 0) {
    SetTickTimer(now, timeoutNs);
    result = MsgWaitForMultipleObjectsEx(1, &tickTimer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0) {
      tickTimerSet = false;
      return false;
    }
    return true;
  }
  DWORD timeoutMs = (DWORD)((timeoutNs + 999999) / 1000000);  // rounded up
  result = MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return result != WAIT_TIMEOUT;
}

bool PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void PostQuit() { ::PostQuitMessage(0); }

// Ctrl+C, Ctrl+Break, closing the console: the main loop meets a quit message as if the window
// had been closed; a second one ends the process at once. The handler runs on a thread of its
// own; WM_QUIT may only come from PostQuitMessage on the main thread, so the queue window,
// whose messages a modal loop dispatches too, asks for it there.
static BOOL WINAPI QuitOnConsoleEvent(DWORD event) {
  if (InterlockedIncrement(&interruptsSeen) > 1 || !queueWindow) return FALSE;
  PostMessageW(queueWindow, QuitRequestMessage, 0, 0);
  // Closing the console ends the process as soon as the handler returns: give the main loop the
  // time Windows allows (5 s) to end it first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(5000);
  return TRUE;
}

// A parent that ignores Ctrl+C (a new process group, as `start /b` makes) passes that on to its
// children; it is taken back first, or Ctrl+C would never reach the handler.
void QuitOnInterrupt() {
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(QuitOnConsoleEvent, TRUE);
}

bool PostProgramChanged() {
  if (!queueWindow) return false;
  SendMessageW(queueWindow, ProgramChangedMessage, 0, 0);
  return true;
}
