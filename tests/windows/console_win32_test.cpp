// Ctrl+C in the console of zuno.exe: the handler that QuitOnInterrupt installs asks the main
// loop to quit, as closing the window does. Wine cannot show the console itself (its QuickEdit
// selection, its code page), so this checks the handler's contract: installed, and a quit
// message met by the next pump of the main thread.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/messages.h"

namespace {

// Started by a parent that ignores Ctrl+C (CREATE_NEW_PROCESS_GROUP, `start /b`), the process
// inherits that: SetConsoleCtrlHandler(NULL, TRUE) as the parent's choice, made before the
// handler is installed.
TEST(WindowsConsole, CtrlCMakesTheMainLoopMeetTheQuitMessage) {
  InitMessageQueue();
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
  QuitOnInterrupt();
  ASSERT_TRUE(PumpMessages()) << "a quit message before any Ctrl+C";
  // Ctrl+C reaches every process of the console; this test's own console, made for it.
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  bool quit = false;
  for (int i = 0; i < 100 && !quit; i++) {
    WaitMessage(0, 30000000);  // 30 ms
    quit = !PumpMessages();
  }
  EXPECT_TRUE(quit) << "the main loop never met a quit message";
}

}  // namespace
