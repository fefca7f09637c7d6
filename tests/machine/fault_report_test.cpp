// What standard error says about a stopped call: the sentence, the source line's text, what a
// stop at address 0 means, and the registers guest code left, each line whole. The same table
// on every host; each program sets known values in registers first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "guest_code.h"
#include "guest_faults.h"
#include "machine/events.h"
#include "machine/guest_bridge.h"
#include "machine/guest_guard.h"

using namespace asmjit;
using testing::HasSubstr;
using testing::EndsWith;
using testing::Not;
using testing::StartsWith;

namespace {

int LineAt(uint32_t offset, int* column) {
  *column = 9;
  return 100 + (int)offset;
}

// A line as an editor could hold it: indented by a tab, with an escape sequence in a comment.
bool TextOf(int line, char* text, size_t capacity) {
  std::snprintf(text, capacity, "\tstatement %d ; \x1b[31mred  ", line);
  return true;
}

std::string QuotedLine(int line) {
  char text[64];
  std::snprintf(text, sizeof text, "zuno: %5d | statement %d ;  [31mred\n", line, line);
  return text;
}

void SetKnownValues(x86::Assembler& a) {
  a.mov(x86::rbx, 0x1111);
  a.mov(x86::r12, 0x2222);
  a.mov(x86::r15, 0x1515151515151515);
}

struct ReportCase {
  const char* name;
  const char* fault;  // this host's fault case of the same kind: its name on the fault line
  void (*emit)(x86::Assembler& a, Label mark);
  bool atZero;        // stops at address 0; `mark`, when bound, follows the call that went there
  const char* says;   // more that standard error must say
  const char* brief;  // what the editor's line says after the name
};

const ReportCase reportCases[] = {
    {"Segfault", "Read",
     [](x86::Assembler& a, Label m) { SetKnownValues(a); a.bind(m); a.mov(x86::rax, x86::qword_ptr(0x10)); a.ret(); },
     false, "(reading 0x10)", "reading 0x10"},
    {"Ud2", "IllegalInstruction", [](x86::Assembler& a, Label m) { SetKnownValues(a); a.bind(m); a.ud2(); }, false,
     "illegal instruction", "illegal instruction"},
    {"DivisionByZero", "DivisionByZero",
     [](x86::Assembler& a, Label m) {
       SetKnownValues(a);
       a.mov(x86::eax, 7);
       a.xor_(x86::ecx, x86::ecx);
       a.bind(m);
       a.div(x86::ecx);
       a.ret();
     },
     false, "rax 0x7 rbx 0x1111 rcx 0x0 rdx 0x1e ", "division by zero or overflow"},
    {"ReturnToZero", "Execute", [](x86::Assembler& a, Label) { SetKnownValues(a); a.push(0); a.ret(); }, true,
     "(executing 0x0)", "executing 0x0"},
    {"JumpThroughZeroPointer", "Execute",
     [](x86::Assembler& a, Label) { SetKnownValues(a); a.mov(x86::rax, x86::qword_ptr(0x33F00)); a.jmp(x86::rax); },
     true, "(executing 0x0)", "executing 0x0"},
    {"CallThroughZeroPointer", "Execute",
     [](x86::Assembler& a, Label m) {
       SetKnownValues(a);
       a.sub(x86::rsp, 8);
       a.call(x86::qword_ptr(0x33F00));
       a.bind(m);
       a.add(x86::rsp, 8);
       a.ret();
     },
     true, "(entry - 16)", "executing 0x0"},
    {"EndlessLoop", "EndlessLoop", [](x86::Assembler& a, Label m) { SetKnownValues(a); a.bind(m); a.jmp(m); }, false,
     "still running after", "still running after "},
};

class FaultReportTest : public GuestFaultTest, public testing::WithParamInterface<ReportCase> {
 protected:
  void SetUp() override {
    GuestFaultTest::SetUp();
    ChangeHooks([](MachineHooks& hooks) {
      hooks.codeLineLookup = LineAt;
      hooks.codeLineText = TextOf;
    });
    codeFileName = "kelp.s";
  }
  void TearDown() override {
    codeFileName = nullptr;
    GuestFaultTest::TearDown();
  }
};

TEST_P(FaultReportTest, SaysWhatWhereAndWithWhichRegisters) {
  const ReportCase& c = GetParam();
  uint64_t mark = PlaceGuest(c.emit);
  uint64_t rip = c.atZero ? 0 : mark;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  HostHooks[SlotTick](30, 1);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(out, "fault = " + std::string(FaultNamed(c.fault).report) + " at " + Hex(rip) + "\n");
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n');
  // First the line an editor jumps to, then the prose.
  std::string editor = err.substr(0, err.find('\n') + 1);
  std::string where = c.atZero ? "kelp.s: " : "kelp.s:" + std::to_string(100 + (int)(mark - CodeArea)) + ":9: ";
  EXPECT_THAT(editor, StartsWith(where + "error: " + FaultNamed(c.fault).report + " " + c.brief));
  EXPECT_THAT(editor, EndsWith(" (in EventTick)\n"));
  for (size_t at = editor.size(); at < err.size(); at = err.find('\n', at) + 1)
    EXPECT_EQ(err.compare(at, 6, "zuno: "), 0) << "a line of its own at " << at << ":\n" << err;
  EXPECT_THAT(err, HasSubstr(c.says));
  EXPECT_THAT(err, HasSubstr("zuno:   rip " + Hex(rip) + "  rsp 0x"));
  EXPECT_THAT(err, HasSubstr(" rbx 0x1111 "));
  EXPECT_THAT(err, HasSubstr(" rdx 0x1e "));
  EXPECT_THAT(err, HasSubstr("zuno:   r8 0x0 r9 0x0 r10 0x0 r11 0x0 r12 0x2222 r13 0x0 r14 0x0 r15 0x1515151515151515\n"));
  if (c.atZero) {
    EXPECT_THAT(err, HasSubstr("\nzuno: the program jumped or returned to address 0: usually a ret that met a value "
                               "pushed without its pop (push rbx ... ret), or a call or jmp through a pointer that "
                               "is still 0."));
    EXPECT_THAT(err, Not(HasSubstr(" | ")));
    int column = 0;
    if (mark)  // the call that went there is on top of the stack
      EXPECT_THAT(err, HasSubstr(" the return address of the call in source line " +
                                 std::to_string(LineAt((uint32_t)(mark - 1 - CodeArea), &column))));
    else
      EXPECT_THAT(err, Not(HasSubstr("the return address of the call")));
  } else {
    EXPECT_THAT(err, HasSubstr(QuotedLine(100 + (int)(mark - CodeArea))));
    EXPECT_THAT(err, Not(HasSubstr("address 0")));
  }
  EXPECT_TRUE(err.ends_with("\nzuno: events are held until the program loads again.\n")) << err;
}

INSTANTIATE_TEST_SUITE_P(Stops, FaultReportTest, testing::ValuesIn(reportCases),
                         [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// Stopped inside blit, the registers are the host function's: the report shows none of them.
TEST_F(GuestFaultTest, AStopInsideAHostCallShowsNoRegisters) {
  ChangeHooks([](MachineHooks& hooks) {
    // Blocks until the watchdog has asked for the stop, not for a fixed time: on a starved
    // machine the watchdog may first see the call only after a sleep of a few deadlines is over.
    hooks.blit = [] {
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!__atomic_load_n(&guestControl.stop, __ATOMIC_ACQUIRE) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 0;
    };
  });
  uint64_t after = PlaceGuest([](x86::Assembler& a, Label m) {
    SetKnownValues(a);
    a.sub(x86::rsp, 8);
    a.call(x86::qword_ptr(blitAddress));
    a.bind(m);
    a.add(x86::rsp, 8);
    a.ret();
  });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  HostHooks[SlotTick](30, 1);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "fault = Timeout at " + Hex(after) + "\n");
  EXPECT_THAT(err, HasSubstr("(inside a host call)"));
  EXPECT_THAT(err, Not(HasSubstr(" rip ")));
  EXPECT_THAT(err, Not(HasSubstr("rbx")));
}

}  // namespace
