// The message queue over the thread's Win32 queue. Until the display brings the main window, a
// message-only window receives the watcher's reload requests, sent with SendMessageW so that the
// watcher waits until the reload has run.
#include <windows.h>

#include "platform/messages.h"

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

void InitMessageQueue() {
  mainThreadId = GetCurrentThreadId();
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = QueueWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZUNO Queue Class";
  RegisterClassW(&windowClass);
  queueWindow = CreateWindowExW(0, windowClass.lpszClassName, L"ZUNO", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, nullptr);
}

void SetWindowProc(WindowProc proc) { windowProc = proc; }

void WaitMessage(uint32_t timeoutMs) {
  if (timeoutMs < 1) timeoutMs = 1;
  // Input already queued, and sent messages, end the wait at once.
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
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

void PostQuitMessage() { ::PostQuitMessage(0); }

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

void QuitOnInterrupt() { SetConsoleCtrlHandler(QuitOnConsoleEvent, TRUE); }

bool PostProgramChanged() {
  if (!queueWindow) return false;
  SendMessageW(queueWindow, ProgramChangedMessage, 0, 0);
  return true;
}
