// A reload's text path under libFuzzer: the input is the program file as a save leaves it. It is
// read as every load reads it (the whole file, or its first bytes and TooLarge), the byte-order
// mark skipped, assembled into CodeArea, its notice laid out in the band at several window sizes,
// and, when it assembled, every code byte looked up as a fault report looks it up.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "display/notice_band.h"
#include "display/screen_layout.h"
#include "fuzz_check.h"
#include "guest_area.h"
#include "loader/load_program.h"
#include "loader/program_text.h"
#include "machine/guest_map.h"

namespace {

std::string ProgramFilePath() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/zuno-reload-fuzz-XXXXXX";
  int descriptor = mkstemp(path.data());
  FUZZ_CHECK(descriptor >= 0);
  close(descriptor);
  return path;
}

const std::string& TheProgramFile() {
  static const std::string path = ProgramFilePath();
  static const int removed = std::atexit([] { unlink(path.c_str()); });
  (void)removed;
  return path;
}

void WriteProgramFile(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(TheProgramFile().c_str(), "wb");
  FUZZ_CHECK(file);
  FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);
}

// What the read must give: the file's bytes up to ProgramTextLimit, its length, TooLarge past it.
void CheckRead(const uint8_t* data, size_t size, const char* text, ProgramRead read, uint64_t length) {
  FUZZ_CHECK(length == size);
  FUZZ_CHECK(read == (size > ProgramTextLimit ? TextTooLong : TextRead));
  size_t kept = size > ProgramTextLimit ? ProgramTextLimit : size;
  FUZZ_CHECK(std::memcmp(text, data, kept) == 0 && text[kept] == 0);
  bool mark = size >= 3 && !std::memcmp(data, "\xEF\xBB\xBF", 3);
  FUZZ_CHECK(TextAfterByteOrderMark(text) == text + (mark ? 3 : 0));
}

void CheckWrap(const std::string& notice, int32_t columns, const std::string lines[2]) {
  for (int i = 0; i < 2; i++) {
    FUZZ_CHECK(lines[i].size() <= size_t(columns));
    for (char c : lines[i]) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
  }
  FUZZ_CHECK(!lines[0].empty() || lines[1].empty());
  bool plain = notice.size() <= size_t(columns);
  for (char c : notice) plain = plain && c > 0x20 && c < 0x7F;
  if (plain) FUZZ_CHECK(lines[0] == notice && lines[1].empty());
}

void CheckBand(const NoticeBand& band, const ScreenLayout& layout) {
  FUZZ_CHECK(band.texelSize >= 1 && band.texelWidth >= 1 && band.columns >= 1);
  // One line (a texel row above and below it), or two with a row between them.
  FUZZ_CHECK(band.rows == NoticeBandMaxRows || 2 * band.rows - 1 == NoticeBandMaxRows);
  FUZZ_CHECK(band.lines[1].empty() || band.rows == NoticeBandMaxRows);
  FUZZ_CHECK(band.width == band.texelWidth * band.texelSize && band.height == band.rows * band.texelSize);
  FUZZ_CHECK(band.x >= 0 && band.x + band.width <= layout.viewWidth);
  FUZZ_CHECK(band.y >= 0 && band.y + band.height <= layout.viewHeight);
  for (const std::string& line : band.lines) FUZZ_CHECK(line.size() <= size_t(band.columns));
  std::vector<uint8_t> texels(size_t(band.texelWidth) * size_t(band.rows), 0x55);
  DrawNoticeBand(band, texels.data());
  for (uint8_t texel : texels) FUZZ_CHECK(texel == NoticeInk || texel == NoticeBackground);
}

// The notice, and the text itself as one (any bytes), at window sizes from below the Screen's own
// to 4K, and wrapped at widths from a single column.
void CheckNotice(const std::string& notice, const std::string& text) {
  static const int32_t sizes[][2] = {{100, 50}, {128, 72}, {300, 200}, {640, 360}, {641, 1000}, {1920, 1080}, {3840, 2160}};
  for (const auto& size : sizes) {
    screenLayout.clientWidth = size[0];
    screenLayout.clientHeight = size[1];
    LayoutScreen();
    CheckBand(LayoutNoticeBand(screenLayout, notice), screenLayout);
    CheckBand(LayoutStatusBand(screenLayout, text.substr(0, 64)), screenLayout);
  }
  for (int32_t columns : {1, 4, 21, 106}) {
    std::string lines[2];
    WrapNotice(notice, columns, lines);
    CheckWrap(notice, columns, lines);
    WrapNotice(text, columns, lines);
    CheckWrap(text, columns, lines);
  }
}

// The first and last byte of a statement's code name its line and column in the text (the first
// and last statements: each look-up walks them all), bytes of no statement none; the line's text
// is the text's own line, cut to the room given.
void CheckFaultLines(const std::vector<std::string>& lines, uint64_t size) {
  constexpr size_t checked = 32;
  for (size_t i = 0; i < codeSpans.size(); i++) {
    if (i == checked && codeSpans.size() > 2 * checked) i = codeSpans.size() - checked;
    const CodeSpan& span = codeSpans[i];
    for (uint32_t offset : {span.begin, span.end - 1}) {
      int column = 0;
      FUZZ_CHECK(CodeLineAt(offset, &column) == span.line && column == span.column);
    }
    FUZZ_CHECK(span.line >= 1 && size_t(span.line) <= lines.size());
    FUZZ_CHECK(span.column >= 1 && size_t(span.column) <= lines[size_t(span.line) - 1].size() + 2);  // CR: a byte
  }
  int none = 0;
  FUZZ_CHECK(CodeLineAt(uint32_t(size), &none) == 0);
  int line = 0, column = 0;
  uint32_t end = CodeEndAt(&line, &column);
  FUZZ_CHECK(end <= size && (end == 0) == (line == 0));
  char quoted[64];
  for (size_t n = 1; n <= lines.size(); n++) {
    if (n == checked + 1 && lines.size() > 2 * checked) n = lines.size() - checked + 1;
    FUZZ_CHECK(CodeLineText(int(n), quoted, sizeof quoted));
    FUZZ_CHECK(std::string(quoted) == lines[n - 1].substr(0, sizeof quoted - 1).c_str());
  }
  FUZZ_CHECK(!CodeLineText(int(lines.size() + 1), quoted, sizeof quoted));
  FUZZ_CHECK(!CodeLineText(0, quoted, sizeof quoted));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool mapped = MapGuestArea();
  FUZZ_CHECK(mapped);
  WriteProgramFile(data, size);
  char* source = reinterpret_cast<char*>(GuestBytes(SourceArea));
  uint64_t length = 0;
  std::string error;
  ProgramRead read = ReadProgramText(TheProgramFile(), source, &length, &error);
  CheckRead(data, size, source, read, length);
  std::string text = TextAfterByteOrderMark(source);

  std::string notice;
  if (read == TextTooLong) {
    AssemblyDiagnostic diagnostic = TooLongDiagnostic(length);
    FUZZ_CHECK(diagnostic.detail.find(std::to_string(length)) != std::string::npos);
    notice = AssemblyNotice(TooLongErrorName, diagnostic);
  } else {
    uint64_t codeSize = CodeAreaSize;
    const char* failed = AssembleSource(TextAfterByteOrderMark(source), codeSize);
    if (failed) {
      notice = AssemblyNotice(failed, lastAssemblyDiagnostic);
    } else {
      FUZZ_CHECK(codeText == text);
      CheckFaultLines(TextLines(text), codeSize);
    }
  }
  CheckNotice(notice.empty() ? text : notice, text);
  return 0;
}
