#include "display/window_proc.h"

#include "display/mouse_input.h"
#include "display/renderer.h"
#include "display/size_handling.h"
#include "loader/reload.h"
#include "machine/events.h"

// Key messages go to the guest unfiltered: repeats, Alt combinations and F10 included.
// The system-key hook toggles fullscreen for Alt+Enter; ZUNO gives Alt+F4, F10 and Alt+Space
// no effect of its own.
static void HandleKey(int slot, int32_t virtualKey) { HostHooks[slot](uint32_t(virtualKey), 0); }

void MainWindowProc(const Message& message) {
  switch (message.kind) {
    case MsgDestroy: PostQuit(); break;
    case MsgSize: HandleSize(message.a, message.b); break;
    case MsgKeyDown: HandleKey(SlotKeyDown, message.a); break;
    case MsgKeyUp: HandleKey(SlotKeyUp, message.a); break;
    case MsgSysKeyDown: HandleKey(SlotSysKeyDown, message.a); break;
    case MsgSysKeyUp: HandleKey(SlotSysKeyUp, message.a); break;
    case MsgChar: HandleKey(SlotChar, message.a); break;
    case MsgSysChar: HandleKey(SlotSysChar, message.a); break;
    case MsgMouseMove: HandleMouseMove(message.a, message.b); break;
    case MsgMouseDown: HandleMouseButton(true, message.a); break;
    case MsgMouseUp: HandleMouseButton(false, message.a); break;
    case MsgMouseWheel: HandleMouseWheel(message.a); break;
    case MsgMouseLeave: HandleMouseLeave(); break;
    case MsgExposed: RenderFrame(); break;
    case MsgRenderReset: ResetRenderer(message.a != 0); break;
    case MsgProgramChanged: HandleProgramChanged(); break;
    case MsgNone: break;
  }
}
