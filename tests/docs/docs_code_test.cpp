// The code shown in the documentation is real: every ```asm block assembles, and every
// "`source` → `result`" example of the syntax guide gives that result with the real assembler.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "example_run.h"
#include "assembler/assemble.h"
#include "machine/guest_map.h"

static std::string DocText(const std::string& path) {
  std::string text = ReadFile(std::string(ZUNO_SOURCE_DIR) + "/" + path);
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

struct Assembled {
  const char* error;
  std::string result;  // "err = NAME" or "size = N; hex = ..."
};

static Assembled Assemble(const std::string& source) {
  static uint8_t code[CodeAreaSize];
  uint64_t size = sizeof code;
  const char* error = AssembleText(source.c_str(), CodeArea, code, sizeof code, size, nullptr,
                                   nullptr);
  if (error) return {error, std::string("err = ") + error};
  std::string result = "size = " + std::to_string(size) + "; hex = ";
  for (uint64_t i = 0; i < size; i++) {
    result += "0123456789abcdef"[code[i] >> 4];
    result += "0123456789abcdef"[code[i] & 15];
  }
  return {nullptr, result};
}

// The bodies of the fenced blocks that open with ```asm.
static std::vector<std::string> AsmBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream lines(text);
  std::string line, block;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside && line.rfind("```asm", 0) == 0) {
      inside = true;
      block.clear();
    } else if (inside && line.rfind("```", 0) == 0) {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

TEST(DocsCodeTest, EveryAsmBlockAssembles) {
  for (const char* path : {"README.md", "docs/guest.md", "docs/syntax.md"}) {
    std::vector<std::string> blocks = AsmBlocks(DocText(path));
    EXPECT_FALSE(blocks.empty()) << path;
    for (const std::string& block : blocks) {
      Assembled assembled = Assemble(block);
      EXPECT_EQ(assembled.error, nullptr) << path << ":\n" << block << assembled.result;
    }
  }
}

// `nop\nret` in the guide stands for the text with a real line feed; also \r, \t, \\, \xHH.
static std::string Unescape(const std::string& written) {
  std::string text;
  for (size_t i = 0; i < written.size(); i++) {
    if (written[i] != '\\' || i + 1 == written.size()) {
      text += written[i];
      continue;
    }
    char c = written[++i];
    if (c == 'n') text += '\n';
    else if (c == 'r') text += '\r';
    else if (c == 't') text += '\t';
    else if (c == 'x' && i + 2 < written.size()) {
      text += char(std::stoi(written.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else text += c;
  }
  return text;
}

struct ShownExample {
  int line;            // of the arrow
  std::string source;  // as written
  std::string result;
};

// Every "`source` → `result`" of the text, the arrow also at a line break. Results other than
// "err = ..." and "size = ..." come back too, for the test to refuse.
static std::vector<ShownExample> ShownExamples(const std::string& text) {
  std::vector<ShownExample> examples;
  const std::string arrow = "\xE2\x86\x92";
  auto blank = [](char c) { return c == ' ' || c == '\n'; };
  for (size_t at = text.find(arrow); at != std::string::npos; at = text.find(arrow, at + 1)) {
    int line = 1 + (int)std::count(text.begin(), text.begin() + (long)at, '\n');
    size_t before = at, after = at + arrow.size();
    while (before > 0 && blank(text[before - 1])) before--;
    while (after < text.size() && blank(text[after])) after++;
    if (before == 0 || text[before - 1] != '`' || after == text.size() || text[after] != '`') {
      examples.push_back({line, "", "(no `source` and `result` around the arrow)"});
      continue;
    }
    size_t open = text.rfind('`', before - 2);
    size_t close = text.find('`', after + 1);
    if (open == std::string::npos || close == std::string::npos) continue;
    examples.push_back({line, text.substr(open + 1, before - 2 - open), text.substr(after + 1, close - after - 1)});
  }
  return examples;
}

TEST(DocsCodeTest, EverySyntaxExampleGivesTheResultShown) {
  std::vector<ShownExample> examples = ShownExamples(DocText("docs/syntax.md"));
  EXPECT_GE(examples.size(), 20u);
  for (const ShownExample& example : examples) {
    std::string where = "docs/syntax.md:" + std::to_string(example.line) + ": `" + example.source + "`";
    if (example.result.rfind("err = ", 0) && example.result.rfind("size = ", 0)) {
      ADD_FAILURE() << where << " \xE2\x86\x92 `" << example.result
                    << "`: not a result this test reads (err = NAME, size = N, size = N; hex = ...)";
      continue;
    }
    Assembled assembled = Assemble(Unescape(example.source));
    std::string actual = assembled.result;
    // "size = N" alone shows no bytes.
    if (example.result.find("; hex = ") == std::string::npos && !assembled.error)
      actual = actual.substr(0, actual.find(';'));
    if (actual != example.result)
      ADD_FAILURE() << where << " assembles to `" << actual << "`, but the guide shows `" << example.result
                    << "`. Fix the guide there, or the assembler.";
  }
}
