#pragma once
#include "platform/messages.h"

// Every message of the window: size, input, reload requests, the end of the window.
void MainWindowProc(const Message& message);
