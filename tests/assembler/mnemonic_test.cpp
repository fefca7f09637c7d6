// The mnemonic table against asmjit's own name lookup, for every instruction asmjit knows.
#include <gtest/gtest.h>

#include <asmjit/x86.h>

#include <string>

#include "assembler/asm_mnemonics.h"

namespace {

using namespace asmjit;

// A token made from a temporary string must be used within the same full expression, because the
// pointer from c_str() dies with the string.
Token Word(const std::string& text) { return Token{text.c_str(), uint32_t(text.size()), TokenKind::Name, false}; }

std::string Upper(std::string text) {
  for (char& c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(MnemonicTable, FindsEveryAsmjitInstructionInAnyCase) {
  // Id 0 is asmjit's kIdNone, so the real instructions start at 1.
  for (InstId id = 1; id < x86::Inst::_kIdCount; id++) {
    String name;
    ASSERT_EQ(InstAPI::instIdToString(Arch::kX64, id, name), kErrorOk);
    std::string text(name.data(), name.size());
    if (text == "sal" || text == "movsd" || text == "cmpsd") continue;  // aliases, below
    // Confirms that asmjit maps the name back to this id before the table is held to the same
    // answer.
    ASSERT_EQ(InstAPI::stringToInstId(Arch::kX64, text.c_str(), text.size()), id) << text;
    EXPECT_EQ(LookupMnemonic(Word(text)).id, id) << text;
    EXPECT_EQ(LookupMnemonic(Word(Upper(text))).id, id) << text;
  }
}

TEST(MnemonicTable, AliasesAndUnknownWords) {
  EXPECT_EQ(LookupMnemonic(Word("SAL")).id, x86::Inst::kIdShl);
  EXPECT_EQ(LookupMnemonic(Word("jrcxz")).id, x86::Inst::kIdJecxz);
  Mnemonic movsd = LookupMnemonic(Word("movsd"));
  EXPECT_EQ(movsd.id, x86::Inst::kIdMovs);
  // The word names both an SSE move and a string move; the lookup answers with the string
  // instruction and sets this flag.
  EXPECT_TRUE(movsd.sseOrString);
  EXPECT_EQ(movsd.elementSize, 4);
  EXPECT_EQ(LookupMnemonic(Word("stosq")).elementSize, 8);
  EXPECT_EQ(LookupMnemonic(Word("outsq")).id, x86::Inst::kIdNone);
  // Several of these extend or shorten a real mnemonic, so matching only a prefix would fail here.
  for (const char* word : {"xyzzy", "mov_", "mov@", "movv", "m", "vpternlogdvpternlogdvpternlogdxx", "data16"})
    EXPECT_EQ(LookupMnemonic(Word(word)).id, x86::Inst::kIdNone) << word;
  EXPECT_EQ(LookupMnemonic(Word(std::string(33, 'a'))).id, x86::Inst::kIdNone);
}

}  // namespace
