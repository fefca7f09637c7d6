// The Win32 window procedures: Win32 messages as the display's messages, handled by the portable
// MainWindowProc as on every host. Keys come to MainWindow, which holds the focus; the mouse
// counts only over SubWindow.
#include <windowsx.h>

#include <cstdint>

#include "display/window_proc.h"
#include "display/windows/win32_display.h"
#include "machine/main_loop.h"

// The keys that went down here and have not come up: what the guest is told is released when
// the focus leaves while they are held (their key-up goes to the other window).
static bool heldKeys[256];

static void Deliver(MessageKind kind, int32_t a = 0, int32_t b = 0) { MainWindowProc(Message{kind, a, b}); }

static void DeliverKey(MessageKind kind, WPARAM virtualKey) {
  uint8_t key = uint8_t(virtualKey);
  heldKeys[key] = kind == MsgKeyDown || kind == MsgSysKeyDown;
  Deliver(kind, key);
}

static void ReleaseHeldKeys() {
  for (int key = 0; key < 256; key++) {
    if (!heldKeys[key]) continue;
    heldKeys[key] = false;
    Deliver(MsgKeyUp, key);
  }
}

// The system sends the wheel to the focus window, MainWindow: it counts where the pointer is
// over SubWindow, as if SubWindow had received it.
static void DeliverWheelOverPicture(WPARAM wParam, LPARAM lParam) {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (WindowFromPoint(point) != SubWindow) return;
  Deliver(MsgMouseWheel, int16_t(HIWORD(wParam)));
}

static void SetMinimumSize(MINMAXINFO* info) {
  info->ptMinTrackSize.x = 128 + frameExtraWidth;
  info->ptMinTrackSize.y = 72 + frameExtraHeight;
}

// While the user drags or sizes the window, opens the system menu (a click on the icon, a right
// click on the caption) or holds a caption button, the system runs a loop of its own inside
// DefWindowProc and the main loop waits: a timer keeps the ticks coming meanwhile. The loops
// nest (a click on the caption becomes a move), so the timer runs while any of them does.
// The timer is set for when the next tick is due, so that a tick is never later than the timer's
// own resolution makes it.
constexpr UINT_PTR ModalTickTimer = 1;
static int modalLoops;

static void SetModalTickTimer(HWND window) {
  UINT due = UINT((TimeUntilNextTick() + 999999) / 1000000);
  SetTimer(window, ModalTickTimer, due < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : due, nullptr);
}

static void EnterModalLoop(HWND window) {
  if (modalLoops++ == 0) SetModalTickTimer(window);
}

static void LeaveModalLoop(HWND window) {
  if (modalLoops > 0 && --modalLoops == 0) KillTimer(window, ModalTickTimer);
}

// A message whose default handling may be such a loop (a mouse button held on the frame or a
// caption button, a system command from the menu or the keyboard): the loop is over when it
// returns.
static LRESULT DefaultInModalLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EnterModalLoop(window);
  LRESULT result = DefWindowProcW(window, message, wParam, lParam);
  LeaveModalLoop(window);
  return result;
}

LRESULT CALLBACK MainWindowWin32Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP: EnterModalLoop(window); break;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP: LeaveModalLoop(window); break;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_SYSCOMMAND: return DefaultInModalLoop(window, message, wParam, lParam);
    case WM_TIMER:
      if (wParam == RebuildRendererTimer) {
        KillTimer(window, RebuildRendererTimer);
        Deliver(MsgRenderReset, 1);
        return 0;
      }
      if (wParam != ModalTickTimer) break;
      DeliverTickIfDue();
      if (modalLoops > 0) SetModalTickTimer(window);
      return 0;
    case WM_DESTROY:
      TearDownRenderer();  // while SubWindow still exists; the system destroys it after this
      Deliver(MsgDestroy);
      return 0;
    case WM_SIZE: Deliver(MsgSize, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_GETMINMAXINFO: SetMinimumSize(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_KEYDOWN: DeliverKey(MsgKeyDown, wParam); return 0;
    case WM_KEYUP: DeliverKey(MsgKeyUp, wParam); return 0;
    case WM_SYSKEYDOWN: DeliverKey(MsgSysKeyDown, wParam); return 0;
    case WM_SYSKEYUP: DeliverKey(MsgSysKeyUp, wParam); return 0;
    case WM_CHAR: Deliver(MsgChar, int32_t(wParam & 0xFF)); return 0;
    case WM_SYSCHAR: Deliver(MsgSysChar, int32_t(wParam & 0xFF)); return 0;
    case WM_KILLFOCUS: ReleaseHeldKeys(); break;
    case WM_MOUSEWHEEL: DeliverWheelOverPicture(wParam, lParam); return 0;
    case MsgRendererLost: Deliver(MsgRenderReset, int32_t(wParam)); return 0;
    case WM_DPICHANGED: HandleDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK SubWindowWin32Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      SetCursor(nullptr);  // no pointer over the picture
      return TRUE;
    case WM_MOUSEMOVE: Deliver(MsgMouseMove, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_LBUTTONDOWN: Deliver(MsgMouseDown, 0); return 0;
    case WM_MBUTTONDOWN: Deliver(MsgMouseDown, 1); return 0;
    case WM_RBUTTONDOWN: Deliver(MsgMouseDown, 2); return 0;
    case WM_LBUTTONUP: Deliver(MsgMouseUp, 0); return 0;
    case WM_MBUTTONUP: Deliver(MsgMouseUp, 1); return 0;
    case WM_RBUTTONUP: Deliver(MsgMouseUp, 2); return 0;
    case WM_MOUSEWHEEL: Deliver(MsgMouseWheel, int16_t(HIWORD(wParam))); return 0;
    case WM_PAINT: {
      // Uncovered again (or never drawn): the last picture comes back.
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      Deliver(MsgExposed);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
