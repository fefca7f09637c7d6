// zuno-as as users run it: the real binary, real files, its output and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "example_text.h"
#include "run_program.h"
#include "file_steps.h"

namespace {

// Runs the real zuno-as on small files in a temporary folder and checks its exit status, standard
// output and standard error. Status 0 stands for success, 1 for a text that does not assemble, and
// 2 for a bad command line or a file or output that cannot be used. A table covers the plain
// invocations; for listings, ReadListing splits the output into rows that are compared with the
// source and with the bytes printed by --hex. The later tests deal with the files written by -l
// and -o.
std::string Nops(int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += "nop\n";
  return text;
}

TEST(ZunoAs, InvocationsGiveTheirOutputAndStatus) {
  std::string folder = MakeTempFolder();
  const std::string file = folder + "/kelp.s";
  struct Case {
    std::vector<std::string> arguments;  // "FILE" stands for the program file
    const char* content;                 // null: no file is written; with "-": standard input
    // Given apart from the pointer because a text may hold a zero byte: "nop\0bad\n" is 8 bytes
    // long, but a C string would end after 3.
    size_t contentSize;
    int status;
    // Compared in full, except for the help and version texts, where only the beginning has to
    // match.
    std::string out;
    // A part to be found in standard error; when empty, standard error must be empty too.
    std::string errPart;
  };
  const std::string sep = "============\n";
  const std::string big = Nops(2250);  // 9000 bytes: too long for SourceArea
  const std::string tooLong = "error: TooLarge: the file is 9000 bytes long; at most 8191 bytes fit\n";
  // The UTF-8 byte-order mark is echoed with the source but adds no code: the marked text still
  // gives "size = 2".
  const std::string bom = "\xEF\xBB\xBF";
  const std::string marked = bom + "nop\nret\n";
  // The rows keep pointers into big and marked, so both strings must outlive the table. In the row
  // with a zero byte the assembler stops at that byte: "bad" is never reached, and the result is
  // the single byte 90 with status 0.
  const Case cases[] = {
      {{"--quiet", "FILE"}, exampleText, sizeof exampleText - 1, 0, "size = 100\n", ""},
      {{"FILE"}, "nop\nret\n", 8, 0, sep + "nop\nret\n\n" + sep + "size = 2\n", ""},
      {{"--quiet", "FILE"}, "nop\nret\n", 8, 0, "size = 2\n", ""},
      {{"--hex", "FILE"}, "nop\nret\n", 8, 0, sep + "nop\nret\n\n" + sep + "size = 2\nhex = 90c3\n", ""},
      {{"FILE", "--quiet", "--hex"}, "nop\nret\n", 8, 0, "size = 2\nhex = 90c3\n", ""},
      {{"--quiet", "--hex", "FILE"}, "", 0, 0, "size = 0\nhex = \n", ""},
      {{"FILE"}, "nop\nbad\n", 8, 1, sep + "nop\nbad\n\n" + sep + "err = InvalidInstruction\n",
       file + ":2:1: error: InvalidInstruction"},
      {{"--quiet", "--hex", "FILE"}, "nop\nbad\n", 8, 1, "err = InvalidInstruction\n",
       file + ":2:1: error: InvalidInstruction"},
      {{"--quiet", "--hex", "FILE"}, "nop\0bad\n", 8, 0, "size = 1\nhex = 90\n", ""},
      {{"--quiet", "FILE"}, big.c_str(), big.size(), 1, "err = TooLarge\n", file + ": " + tooLong},
      {{"FILE"}, big.c_str(), big.size(), 1, sep + big.substr(0, 8191) + "\n" + sep + "err = TooLarge\n",
       tooLong},
      {{"--quiet", "--hex", "FILE"}, marked.c_str(), marked.size(), 0, "size = 2\nhex = 90c3\n", ""},
      {{"FILE"}, marked.c_str(), marked.size(), 0, sep + marked + "\n" + sep + "size = 2\n", ""},
      {{"--quiet", "FILE"}, "nop\rret\r", 9, 1, "err = InvalidInstruction\n",
       file + ":1: warning: a carriage return without a line feed does not end a line"},
      {{"--help"}, nullptr, 0, 0, "Usage: zuno-as", ""},
      {{"--version"}, nullptr, 0, 0, "zuno-as (ZUNO) ", ""},
      {{}, nullptr, 0, 2, "", "missing file operand"},
      {{"--loud", "FILE"}, "ret\n", 4, 2, "", "unrecognized option '--loud'"},
      {{"FILE", "FILE"}, "ret\n", 4, 2, "", "extra operand"},
      {{"FILE"}, nullptr, 0, 2, "", "cannot read " + file},
      {{folder}, nullptr, 0, 2, "", "Is a directory"},
      {{"-"}, "nop\nret\n", 8, 0, sep + "nop\nret\n\n" + sep + "size = 2\n", ""},
      {{"--quiet", "--hex", "--", "-"}, "nop\nret\n", 8, 0, "size = 2\nhex = 90c3\n", ""},
      {{"--quiet", "-"}, "", 0, 0, "size = 0\n", ""},
      {{"--quiet", "-"}, "nop\nbad\n", 8, 1, "err = InvalidInstruction\n",
       "<stdin>:2:1: error: InvalidInstruction"},
      {{"--quiet", "-"}, big.c_str(), big.size(), 1, "err = TooLarge\n", "<stdin>: " + tooLong},
      {{"--quiet", "--hex", "-"}, marked.c_str(), marked.size(), 0, "size = 2\nhex = 90c3\n", ""},
      {{"-", "FILE"}, "ret\n", 4, 2, "", "extra operand"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    std::string shown;
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument == "FILE" ? file : argument);
      shown += " " + argument;
    }
    SCOPED_TRACE("zuno-as" + shown);
    // The file of the previous case has to go, or the row without content would find it and not
    // get its "cannot read" error.
    RemoveTree(file);
    // Building the string from pointer and size keeps what follows a zero byte.
    std::string content = c.content ? std::string(c.content, c.contentSize) : "";
    // A "-" anywhere sends the content to standard input and leaves the file unwritten. The row
    // with both "-" and FILE still expects "extra operand", so the operands are judged before any
    // file is read.
    bool viaStdin = std::find(arguments.begin(), arguments.end(), "-") != arguments.end();
    if (c.content && !viaStdin) WriteFile(file, content);
    ProgramRun run = RunProgram(ZUNO_AS, arguments, viaStdin ? content : "");
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.out.rfind("Usage", 0) == 0 || c.out.rfind("zuno-as (", 0) == 0) {
      EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    if (c.errPart.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    }
  }
  RemoveTree(folder);
}

// A result that could not be written must not pass for one: a full disk gives status 2 and says so.
TEST(ZunoAs, OutputThatCannotBeWrittenIsAFailure) {
  std::string folder = MakeTempFolder();
  const std::string file = folder + "/kelp.s";
  WriteFile(file, "nop\nret\n");
  WriteFile(folder + "/bad.s", "bad\n");
  // One invocation for each kind of output: echo and result, result alone, assembly error, help
  // and version. The bad text would give status 1 on its own, but here the failed write decides
  // and gives 2.
  const std::vector<std::string> invocations[] = {
      {file}, {"--quiet", file}, {"--quiet", folder + "/bad.s"}, {"--help"}, {"--version"}};
  for (const std::vector<std::string>& arguments : invocations) {
    SCOPED_TRACE("zuno-as " + arguments[0]);
    // On Linux /dev/full can be opened, but each write to it fails with "No space left on device",
    // which stands in for a full disk.
    ProgramRun run = RunProgram(ZUNO_AS, arguments, "", "/dev/full");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("zuno-as: cannot write standard output: No space left on device"),
              std::string::npos)
        << run.err;
  }
  RemoveTree(folder);
}

// A listing row: line number (0 on a continuation row), address, code bytes in hex, source.
struct ListingRow {
  int line = 0;
  uint32_t address = 0;
  std::string bytes;
  std::string source;
};

// The rows of a listing up to its labels; `labels` gets the lines after them.
std::vector<ListingRow> ReadListing(const std::string& listing, std::vector<std::string>* labels) {
  std::vector<ListingRow> rows;
  std::istringstream in(listing);
  std::string text;
  // The empty line that ends the rows is consumed here, so the labels start with the line after
  // it.
  while (std::getline(in, text) && !text.empty()) {
    ListingRow row;
    // Columns 0 to 4 hold the line number, right-aligned, and stoi skips the blanks before it: "
    // 3" gives 3. Five blanks mark a continuation row.
    row.line = text.compare(0, 5, "     ") == 0 ? 0 : std::stoi(text.substr(0, 5));
    // Column 7 is where the address starts. It is blank on a row without code, such as one for a
    // comment or a label, and address and bytes then keep their defaults.
    if (text.size() > 7 && text[7] != ' ') {
      row.address = uint32_t(std::stoul(text.substr(7, 5), nullptr, 16));
      // Room for eight bytes as 16 hex digits; shorter code is padded with blanks, which the next
      // line cuts off, so "ff2501000000" is left with 12 digits.
      row.bytes = text.substr(14, 16);
      row.bytes.erase(row.bytes.find_last_not_of(' ') + 1);
    }
    if (text.size() > 32) row.source = text.substr(32);
    rows.push_back(row);
  }
  while (std::getline(in, text)) labels->push_back(text);
  return rows;
}

// Every example's listing: a row for each of its lines with that line's text, and addresses and
// bytes that run on without a gap and add up to what --hex prints.
TEST(ZunoAs, ListingOfEveryExampleAgreesWithHex) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZUNO_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".s") continue;
    SCOPED_TRACE(entry.path().filename().string());
    examples++;
    ProgramRun run = RunProgram(ZUNO_AS, {"--list", "--hex", entry.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> tail;
    std::vector<ListingRow> rows = ReadListing(run.out, &tail);
    // With --hex that line comes last, after the size and the line on free space; the checks below
    // count back from the end for this reason.
    std::string hex = tail.back().substr(6);  // "hex = ..."
    std::istringstream file(ReadFile(entry.path().string()));
    std::string bytes, sourceLine;
    int line = 0;
    for (const ListingRow& row : rows) {
      // Only numbered rows take a line from the source file. A continuation row belongs to the
      // line before it and must not move the reader on.
      if (row.line) {
        EXPECT_EQ(row.line, ++line);
        std::getline(file, sourceLine);
        std::string shown = sourceLine;
        // The listing drops blanks at the end of a line, so the source is trimmed the same way.
        // For a line of blanks alone, npos + 1 wraps to 0 and the whole text is erased.
        EXPECT_EQ(row.source, shown.erase(shown.find_last_not_of(' ') + 1)) << "line " << line;
      }
      if (row.bytes.empty()) continue;
      // Two digits make one byte: after 9 bytes the string has 18 digits, and the next row has to
      // start at 0x34009.
      EXPECT_EQ(row.address, 0x34000 + bytes.size() / 2) << "line " << line;
      bytes += row.bytes;
    }
    // The source must be used up by now; a line still to be read is one the listing left out.
    EXPECT_FALSE(std::getline(file, sourceLine)) << "lines left out from " << line + 1;
    EXPECT_EQ(bytes, hex);
    EXPECT_EQ(tail[tail.size() - 2], "size = " + std::to_string(hex.size() / 2));
    EXPECT_EQ(tail[tail.size() - 3], "code: " + std::to_string(hex.size() / 2) + " of 8192 bytes, " +
                                         std::to_string(8192 - hex.size() / 2) + " free");
  }
  // Without this count a folder with no examples would pass, as the loop would check nothing.
  EXPECT_GT(examples, 0) << "the examples folder was not found";
}

// Long data on continuation rows, labels with their addresses, the far jump's address table.
TEST(ZunoAs, ListingWrapsDataAndNamesTheLabels) {
  std::string folder = MakeTempFolder();
  const std::string file = folder + "/kelp.s";
  // The first line ends in a carriage return and line feed and the last has no line end; the
  // carriage return must not show up in the listing.
  WriteFile(file, "; data\r\nStart:\n  .db 1, 2, 3, 4, 5, 6, 7, 8, 9\n.x: jmp 0x100000000\nEnd:");
  ProgramRun run = RunProgram(ZUNO_AS, {"--list", file});
  EXPECT_EQ(run.status, 0) << run.err;
  // The nine data bytes fill one row of eight and spill one to 34008. The jump takes six bytes
  // from 34009, and its displacement of 1, counted from 3400f, points to 34010. The table
  // therefore starts with one zero byte before the 8-byte address: 9 + 6 + 1 + 8 = 24. The local
  // label .x is listed under the label before it.
  EXPECT_EQ(run.out,
            "    1                           ; data\n"
            "    2                           Start:\n"
            "    3  34000  0102030405060708    .db 1, 2, 3, 4, 5, 6, 7, 8, 9\n"
            "       34008  09\n"
            "    4  34009  ff2501000000      .x: jmp 0x100000000\n"
            "    5                           End:\n"
            "       3400f  0000000000010000  (address table of far jumps and calls)\n"
            "       34017  00\n"
            "\n"
            "labels:\n"
            "  34000  Start\n"
            "  34009  Start.x\n"
            "  3400f  End\n"
            "code: 24 of 8192 bytes, 8168 free\n"
            "size = 24\n");
  RemoveTree(folder);
}

// -l and -o write their files only when the text assembles; a file that cannot be written is an
// error of its own, and -h is --help.
TEST(ZunoAs, ListingAndCodeFiles) {
  std::string folder = MakeTempFolder();
  const std::string good = folder + "/good.s", bad = folder + "/bad.s";
  const std::string list = folder + "/out.lst", code = folder + "/out.bin";
  WriteFile(good, "nop\nret\n");
  WriteFile(bad, "nop\nbad\n");
  ProgramRun run = RunProgram(ZUNO_AS, {"--quiet", "-l", list, "-o", code, good});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "size = 2\n");
  EXPECT_EQ(ReadFile(code), "\x90\xc3");
  EXPECT_EQ(ReadFile(list).rfind("    1  34000  90                nop\n    2  34001  c3                ret\n", 0), 0u)
      << ReadFile(list);
  // For -l the name "-" means standard output, and the listing appears there despite --quiet.
  EXPECT_EQ(RunProgram(ZUNO_AS, {"--quiet", "-l", "-", good}).out.rfind("    1  34000  90", 0), 0u);
  WriteFile(good + ".bom", "\xEF\xBB\xBFnop\n");  // listed as assembled: without the byte-order mark
  EXPECT_EQ(RunProgram(ZUNO_AS, {"--list", good + ".bom"}).out.rfind("    1  34000  90                nop\n", 0), 0u);

  // Known old content, so that a code file emptied or replaced by the failed run below would show.
  // The listing goes to a name not yet in use, which tests that no new file is created either.
  WriteFile(code, "old");
  run = RunProgram(ZUNO_AS, {"--quiet", "-o", code, "-l", list + ".new", bad});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(code), "old") << "a failed assembly replaced the code file";
  EXPECT_FALSE(std::filesystem::exists(list + ".new"));

  // Outputs are checked before the assembly: no result line that looks like success.
  run = RunProgram(ZUNO_AS, {"--quiet", "-l", list + ".first", "-o", folder + "/no/such/folder.bin", good});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(std::filesystem::exists(list + ".first")) << "the check's own file was left behind";
  EXPECT_NE(run.err.find("cannot write " + folder + "/no/such/folder.bin: No such file or directory"),
            std::string::npos)
      << run.err;
  // A folder exists and yet cannot be written as a file, so the missing-path case above does not
  // cover it.
  run = RunProgram(ZUNO_AS, {"--quiet", "-l", folder, good});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("cannot write " + folder + ": Is a directory"), std::string::npos) << run.err;

  // The option comes last, so nothing is left to serve as its file name.
  for (const char* option : {"-o", "-l"}) {
    run = RunProgram(ZUNO_AS, {good, option});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(std::string("option '") + option + "' needs a file name"), std::string::npos) << run.err;
  }
  // Unlike -l, -o does not take "-": the code bytes are not sent to standard output.
  run = RunProgram(ZUNO_AS, {"-o", "-", good});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
  run = RunProgram(ZUNO_AS, {"-h"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, RunProgram(ZUNO_AS, {"--help"}).out);
  RemoveTree(folder);
}

}  // namespace

// -o or -l naming the program itself (or a hard link to it) is refused before anything is
// written: the program stays as it was.
TEST(ZunoAs, AnOutputOverTheProgramIsRefused) {
  std::string folder = MakeTempFolder();
  const std::string file = folder + "/kelp.s", link = folder + "/link.s";
  WriteFile(file, "nop\nret\n");
  // A hard link gives the same file a second name, so comparing paths would not notice it. The
  // leading :: is needed because the local string named link hides the function.
  ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
  for (const char* option : {"-o", "-l"}) {
    for (const std::string& output : {file, link}) {
      SCOPED_TRACE(std::string(option) + " " + output);
      ProgramRun run = RunProgram(ZUNO_AS, {option, output, file});
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, std::string("zuno-as: ") + option + " " + output + " is the program " + file +
                             " itself; give the output a file of its own\n");
      // Checked after each run, since one that opened its output too early would already have
      // emptied the program.
      EXPECT_EQ(ReadFile(file), "nop\nret\n");
    }
  }
  RemoveTree(folder);
}
