// AssembleSource over a real CodeArea: what it writes, what it leaves, and the example program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guest_area.h"
#include "assembler/assemble.h"
#include "machine/guest_map.h"

namespace {

class CodeAreaTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MapGuestArea()) << "0x30000 is taken in this process";
    FillCodeArea(0xCC);
  }

  // Assembles `text` from SourceArea with the host's capacity; returns the error name or "".
  std::string Assemble(const std::string& text) {
    size = CodeAreaSize;
    const char* error = AssembleSource(PutSource(text), size);
    return error ? error : "";
  }

  std::vector<uint8_t> Code(size_t from, size_t count) const {
    const uint8_t* code = GuestBytes(CodeArea);
    return std::vector<uint8_t>(code + from, code + from + count);
  }

  bool CodeAreaHolds(uint8_t value, size_t from = 0, size_t to = CodeAreaSize) const {
    const uint8_t* code = GuestBytes(CodeArea);
    for (size_t i = from; i < to; i++)
      if (code[i] != value) return false;
    return true;
  }

  uint64_t size = 0;
};

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; i++) out += text;
  return out;
}

// "nop" padded to 64 bytes, 128 times: exactly the 8192 bytes of CodeArea, from 1792 bytes of text.
const std::string fullCodeArea = Repeat("nop\n.align 64\n", 128);

TEST_F(CodeAreaTest, ExampleProgramIs100Bytes) {
  std::string text = ExampleProgramText();
  ASSERT_EQ(text.size(), 443u);
  ASSERT_EQ(Assemble(text), "");
  EXPECT_EQ(size, 100u);
  EXPECT_TRUE(CodeAreaHolds(0xCC, 100)) << "wrote past the code";
}

TEST_F(CodeAreaTest, ExampleProgramCallsThroughBlitAddress) {
  ASSERT_EQ(Assemble(ExampleProgramText()), "");
  // Line 23 is "call [0x30030]": FF 15 with a RIP-relative displacement that lands on 0x30030.
  const CodeSpan* call = nullptr;
  for (const CodeSpan& span : codeSpans)
    if (span.line == 23) call = &span;
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->end - call->begin, 6u);
  const uint8_t* bytes = GuestBytes(CodeArea + call->begin);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0x15);
  int32_t displacement;
  memcpy(&displacement, bytes + 2, 4);
  EXPECT_EQ(CodeArea + call->end + displacement, blitAddress);
}

TEST_F(CodeAreaTest, ByteAndBytePtrAndCrlfGiveTheSameCode) {
  ASSERT_EQ(Assemble(ExampleProgramText()), "");
  std::vector<uint8_t> plain = Code(0, 100);

  std::string withPtr = ExampleProgramText();
  size_t at = withPtr.find("byte [0x33000]");
  ASSERT_NE(at, std::string::npos);
  withPtr.replace(at, 4, "byte ptr");
  ASSERT_EQ(Assemble(withPtr), "");
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(Code(0, 100), plain);

  FillCodeArea(0xCC);
  ASSERT_EQ(Assemble(ExampleProgramText("\r\n")), "");
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(Code(0, 100), plain);
}

TEST_F(CodeAreaTest, EmptyOrCommentOnlyTextWritesNothing) {
  for (const char* text : {"", "; only a comment\n\n// and another\n", "a:\nb: ; labels only"}) {
    ASSERT_EQ(Assemble(text), "") << text;
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(CodeAreaHolds(0xCC)) << text;
  }
}

TEST_F(CodeAreaTest, TextOf8191BytesAssemblesWhole) {
  std::string text = Repeat("nop\n", 2047) + "ret";
  ASSERT_EQ(text.size(), 8191u);
  ASSERT_EQ(Assemble(text), "");
  EXPECT_EQ(size, 2048u);
  EXPECT_EQ(GuestBytes(CodeArea)[2047], 0xC3) << "the last statement, right before the zero, was lost";
}

TEST_F(CodeAreaTest, CodeOfExactly8192BytesLoads) {
  ASSERT_EQ(Assemble(fullCodeArea), "");
  EXPECT_EQ(size, 8192u);
  EXPECT_TRUE(CodeAreaHolds(0x90));
}

TEST_F(CodeAreaTest, CodeOf8193BytesFailsAndLeavesCodeAreaAlone) {
  EXPECT_EQ(Assemble(fullCodeArea + "nop"), "InvalidArgument");
  EXPECT_EQ(size, CodeAreaSize) << "size must keep the capacity after an error";
  EXPECT_TRUE(CodeAreaHolds(0xCC));
}

// The far jump's address table lies after the code: here the code itself fits (8190 bytes) but the
// table does not. Copying section by section would have written the code before failing.
TEST_F(CodeAreaTest, AddressTablePastCapacityLeavesCodeAreaAlone) {
  std::string text = Repeat("nop\n.align 64\n", 127) + Repeat("nop\n", 56) + "jmp 0x100000000\n";
  EXPECT_EQ(Assemble(text), "InvalidArgument");
  EXPECT_TRUE(CodeAreaHolds(0xCC));
}

TEST_F(CodeAreaTest, FailedAssemblyLeavesCodeAreaAndSize) {
  ASSERT_EQ(Assemble("nop\nnop\nret"), "");
  for (const char* text : {"nop\nnop\nbad", "jmp nowhere", "a:\na:", "nop\n.align 3"}) {
    EXPECT_NE(Assemble(text), "") << text;
    EXPECT_EQ(size, CodeAreaSize) << text;
    EXPECT_EQ(Code(0, 3), (std::vector<uint8_t>{0x90, 0x90, 0xC3})) << text;
    EXPECT_TRUE(CodeAreaHolds(0xCC, 3)) << text;
    EXPECT_EQ(codeSpans.size(), 3u) << "the spans must stay those of the code in CodeArea";
    EXPECT_GT(lastAssemblyDiagnostic.line, 0) << text;
  }
}

TEST_F(CodeAreaTest, ShorterProgramLeavesTheTailOfTheLongerOne) {
  ASSERT_EQ(Assemble(Repeat("nop\n", 10)), "");
  ASSERT_EQ(Assemble("ret"), "");
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(Code(0, 11), (std::vector<uint8_t>{0xC3, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xCC}));
}

TEST_F(CodeAreaTest, ZeroByteEndsTheText) {
  std::string text = std::string("nop\nret\n") + '\0' + "garbage that would fail";
  ASSERT_EQ(Assemble(text), "");
  EXPECT_EQ(size, 2u);
}

TEST_F(CodeAreaTest, NoLabelSurvivesFromOneAssemblyToTheNext) {
  ASSERT_EQ(Assemble("target: nop"), "");
  EXPECT_EQ(Assemble("jmp target"), "InvalidLabel");
  ASSERT_EQ(Assemble("again: nop"), "");
  EXPECT_EQ(Assemble("again: nop"), "") << "a label from the previous text counted as bound";
}

// A data list longer than the parser's chunk of bytes: every item lands in order.
TEST_F(CodeAreaTest, LongDataListKeepsEveryItem) {
  std::string text = ".dq 0";
  for (int i = 1; i < 300; i++) text += ", " + std::to_string(i * 0x0101010101ull);
  text += "\n.db 0x5a";
  ASSERT_EQ(Assemble(text), "");
  ASSERT_EQ(size, 300u * 8 + 1);
  for (int i = 0; i < 300; i++) {
    uint64_t item;
    memcpy(&item, GuestBytes(CodeArea + 8 * i), 8);
    ASSERT_EQ(item, i * 0x0101010101ull) << i;
  }
  EXPECT_EQ(GuestBytes(CodeArea)[2400], 0x5A);
}

int hostCalls = 0;
void CountHostCall() { hostCalls++; }

// A call to a host function far from 0x34000 goes through the address table; the code must
// reach the function when it runs, not a zero entry.
TEST_F(CodeAreaTest, FarCallReachesItsTarget) {
  uint64_t target = reinterpret_cast<uint64_t>(&CountHostCall);
  int64_t distance = int64_t(target - CodeArea);
  if (distance > INT32_MIN && distance < INT32_MAX) GTEST_SKIP() << "host code lies within rel32 reach";
  std::string text = "sub rsp, 8\ncall " + std::to_string(target) + "\nadd rsp, 8\nret\n";
  ASSERT_EQ(Assemble(text), "");
  hostCalls = 0;
  reinterpret_cast<void (*)()>(CodeArea)();
  EXPECT_EQ(hostCalls, 1);
}

TEST_F(CodeAreaTest, CapacityAboveCodeAreaIsClamped) {
  size = CodeAreaSize * 2;
  EXPECT_STREQ(AssembleSource(PutSource(fullCodeArea + "nop"), size), "InvalidArgument");
  EXPECT_TRUE(CodeAreaHolds(0xCC));
}

}  // namespace
