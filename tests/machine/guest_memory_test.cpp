/*
 * Checks the guest region from 0x30000 up to 0x38000: what it holds right after start-up, that
 * claiming it a second time ends the process, and that bytes written into it run as code. The
 * first two are death tests, since one needs a process no other test has touched and the other
 * ends in an exit. The last case forks a child and watches through a pipe how EndProcess ends it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "platform/process.h"

namespace {

bool AllZero(uintptr_t begin, uintptr_t end) {
  for (uintptr_t address = begin; address < end; ++address)
    if (*GuestBytes(address)) return false;
  return true;
}

// Checked in a fresh process (death tests re-execute): nothing but the start-up steps ran.
void CheckFreshRegion() {
  // The 16 bytes from 0x30030 and the glyphs are left out of the zero scans. With zero demanded
  // elsewhere, the 0xF0 at 0x3251D can only pass as part of the font.
  bool ok = guestEntry == 0x34000 && AllZero(0x30000, 0x30030) && AllZero(0x30040, FontGlyphs) &&
            AllZero(FontGlyphs + FontGlyphsSize, 0x38000) && *GuestBytes(0x3251D) == 0xF0;
  uint64_t blit = *reinterpret_cast<uint64_t*>(blitAddress);
  uint64_t fullscreen = *reinterpret_cast<uint64_t*>(fullscreenAddress);
  ok = ok && blit && fullscreen && blit != fullscreen && (blit < 0x30000 || blit >= 0x38000) &&
       (fullscreen < 0x30000 || fullscreen >= 0x38000);
  std::fprintf(stderr, ok ? "region as laid out\n" : "region differs\n");
  std::_Exit(ok ? 0 : 1);
}

TEST(GuestMemoryDeathTest, AfterStartUpOnlyFontAndHostAddressesAreSet) {
  EXPECT_EXIT(CheckFreshRegion(), testing::ExitedWithCode(0), "region as laid out");
}

TEST(GuestMemoryDeathTest, AnOccupiedRegionIsFatal) {
  // The test process holds 0x30000 already. No display: the message goes to standard error only.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        InitGuestMemory();
      },
      testing::ExitedWithCode(1), "Fatal error: Could not allocate sufficient memory\\.");
}

TEST(GuestMemory, RegionIsWritableAndExecutableAtItsFixedAddress) {
  // mov eax, 0x2A; ret
  const uint8_t code[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};
  std::memcpy(GuestBytes(0x33F00), code, sizeof code);
  EXPECT_EQ(reinterpret_cast<int (*)()>(0x33F00)(), 42);
  std::memset(GuestBytes(0x33F00), 0, sizeof code);
}

TEST(EndProcess, FlushesStandardOutputAndEndsWithTheCode) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Output still buffered here would be copied by fork and reach the pipe ahead of the child's
  // text.
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    // Full buffering keeps the text in the child's memory, so it arrives only if EndProcess
    // flushes it.
    setvbuf(stdout, nullptr, _IOFBF, 4096);
    std::printf("half a line");
    EndProcess(7);
  }
  // While the parent held this end open, read would block forever on a child that wrote nothing.
  close(pipeEnds[1]);
  char text[64] = {};
  ssize_t length = read(pipeEnds[0], text, sizeof text - 1);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(std::string(text, length > 0 ? length : 0), "half a line");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
