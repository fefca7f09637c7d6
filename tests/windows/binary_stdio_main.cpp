// The test programs' main where the log's exact bytes are compared: standard streams and new
// files without the carriage returns that Windows text mode would add, as in zuno.exe.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/process.h"

int main(int argc, char** argv) {
  SetStandardStreamsBinary();
  _fmode = _O_BINARY;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
