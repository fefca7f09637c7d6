// The real zuno-run binary on small programs: the frames and delays of its GIF, the picture of
// its PNG, the input script at work, and how a fault, a hang and bad input end a run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "case_lines.h"
#include "loader/example_program.h"
#include "picture_reading.h"

static std::string Program(const std::string& name) {
  return std::string(RECORD_PROGRAMS_DIR) + "/" + name;
}

class ZunoRunTest : public testing::Test {
 protected:
  void SetUp() override { folder = MakeTempFolder("zuno-record"); }
  void TearDown() override { RemoveTree(folder); }

  ToolResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ZUNO_RUN_BINARY);
    return RunTool(arguments);
  }
  std::vector<uint8_t> PngScreen(const std::string& path, int scale) {
    RgbPicture picture;
    std::vector<uint8_t> screen;
    EXPECT_TRUE(ReadPngPicture(path, &picture)) << path;
    EXPECT_TRUE(PictureToScreen(picture, scale, &screen)) << path << " is not a scaled screen";
    return screen;
  }
  void ExpectFrames(const GifFrames& gif, int scale, const std::vector<std::vector<uint8_t>>& screens) {
    ASSERT_EQ(gif.frames.size(), screens.size());
    for (size_t i = 0; i < screens.size(); i++) {
      std::vector<uint8_t> screen;
      ASSERT_TRUE(PictureToScreen(gif.frames[i], scale, &screen)) << "frame " << i;
      EXPECT_EQ(screen, screens[i]) << "frame " << i;
    }
  }
  std::string folder;
};

// Five blits: two during the load (the first replaced at the same instant, so never on screen),
// then at ticks 3, 6 and 9, at 90, 180 and 270 ms. The run of 10 ticks ends at 330 ms.
TEST_F(ZunoRunTest, GifHasAFrameForEachBlitShownForTheSimulatedTime) {
  std::string gifPath = folder + "/run.gif", pngPath = folder + "/run.png";
  ToolResult result = Run({"--ticks", "10", "--scale", "2", "--gif", gifPath, "--png=" + pngPath,
                           Program("every_third_tick.s")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("size = ", 0), 0u) << result.out;
  GifFrames gif = ReadGifFrames(gifPath);
  ASSERT_EQ(gif.error, "");
  EXPECT_EQ(gif.width, 256);
  EXPECT_EQ(gif.height, 144);
  EXPECT_EQ(gif.loopCount, 0);
  EXPECT_TRUE(gif.paletteIsPixelBytes);
  EXPECT_EQ(gif.delays, (std::vector<int>{9, 9, 9, 6}));
  std::vector<uint8_t> frame = ScreenWith({0}, 0xFF);
  std::vector<std::vector<uint8_t>> screens{frame};
  for (int pixel : {3, 6, 9}) {
    frame[pixel] = 0x0F;
    screens.push_back(frame);
  }
  ExpectFrames(gif, 2, screens);
  EXPECT_EQ(PngScreen(pngPath, 2), screens.back());
}

// The example program paints green under the pointer while a button is held.
TEST_F(ZunoRunTest, InputScriptDrivesTheExampleProgram) {
  std::string programPath = folder + "/kelp.s", scriptPath = folder + "/input.txt";
  std::string pngPath = folder + "/painted.png";
  WriteFile(programPath, ExampleProgram);
  WriteFile(scriptPath,
                "# a short stroke, then a move with the button up\n"
                "1 move 10 10\n1 down left\n2 move 11 10\n3 move 12 11\n4 up left\n5 move 20 20\n");
  ToolResult result = Run({"--ticks", "8", "--input", scriptPath, "--png", pngPath, programPath});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(PngScreen(pngPath, 4), ScreenWith({10 * 128 + 10, 10 * 128 + 11, 11 * 128 + 12}, 0x0F));
}

// A run ended by guest code: the window's report line and sentence, exit status 3, and the
// frames shown before it still written.
TEST_F(ZunoRunTest, FaultOrHangEndsTheRunWithTheFramesBeforeIt) {
  struct Case {
    const char* program;
    const char* reportLine;
    const char* sentence;
    const char* quoted;     // the source line's text
    const char* registers;  // a register line of the report
    std::vector<std::vector<uint8_t>> frames;
  };
  const Case cases[] = {
      {"fault_at_third_tick.s", "fault = SIGSEGV at 0x",
       "zuno-run: guest code stopped by SIGSEGV: invalid memory access (writing 0x0)",
       "\nzuno-run:    16 | mov byte [0], 1\n", "\nzuno-run:   rax 0x3 rbx 0x0 rcx 0x1 rdx 0x1e rsi 0x0 rdi 0x0 rbp 0x0\n",
       {ScreenWith({1}, 0xF0), ScreenWith({1, 2}, 0xF0)}},
      {"hang_at_second_tick.s", "fault = Timeout at 0x",
       "zuno-run: guest code stopped by Timeout: still running after 2000 ms",
       "\nzuno-run:    14 | jmp Spin\n", "\nzuno-run:   rip 0x34032  rsp 0x",
       {ScreenWith({1}, 0xF0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::string gifPath = folder + "/ended.gif", pngPath = folder + "/ended.png";
    ToolResult result = Run({"--gif", gifPath, "--png", pngPath, Program(c.program)});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.out.find(c.reportLine), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.sentence), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(", in source line "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.quoted), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.registers), std::string::npos) << result.err;
    GifFrames gif = ReadGifFrames(gifPath);
    ASSERT_EQ(gif.error, "");
    ExpectFrames(gif, 4, c.frames);
    EXPECT_EQ(PngScreen(pngPath, 4), c.frames.back());
  }
}

// Without --png or --gif the run still runs, and says that it writes no picture; a fault
// report says the run ends rather than that events are held.
TEST_F(ZunoRunTest, WithoutPictureFilesItSaysSoAndStillChecksTheProgram) {
  ToolResult result = Run({"--ticks", "6", Program("every_third_tick.s")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("size = ", 0), 0u) << result.out;
  EXPECT_NE(result.err.find("zuno-run: no --png or --gif given: no picture is written"), std::string::npos)
      << result.err;
  result = Run({Program("fault_at_third_tick.s")});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.err.find("\nzuno-run: the run ends here; the pictures hold what the program showed until then.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("events are held"), std::string::npos) << result.err;
}

// The fault report's first line is FILE:LINE:COLUMN: error: ..., as a compiler's, with the hint
// for a program that ran off its end.
TEST_F(ZunoRunTest, FaultReportsStartWithTheLineEditorsRead) {
  int checked = 0;
  for (const CaseLine& line : ReadCaseLines(FAULT_LINES_FILE)) {
    const std::string& row = line.text;
    size_t arrow = row.find(" => ");
    if (arrow == std::string::npos) continue;
    std::string source = row.substr(0, arrow), expected = row.substr(arrow + 4);
    for (size_t at; (at = source.find("\\n")) != std::string::npos;) source.replace(at, 2, "\n");
    std::string path = folder + "/kelp.s";
    WriteFile(path, source + "\n");
    expected.replace(expected.find("FILE"), 4, path);
    ToolResult result = Run({"--ticks", "2", "--png", folder + "/last.png", path});
    EXPECT_EQ(result.status, 3) << row << "\n" << result.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), expected) << row << "\n" << result.err;
    checked++;
  }
  EXPECT_GT(checked, 0);
}

// Vim's default errorformat takes the fault report to the line, as it takes zuno-as's errors
// (the recipe in the syntax guide).
TEST_F(ZunoRunTest, VimGoesToTheFaultingLine) {
#ifndef VIM_PROGRAM
  GTEST_SKIP() << "vim is not installed";
#else
  std::string path = folder + "/kelp.s", found = folder + "/found.txt";
  WriteFile(path, "cmp ecx, 1\njne Done\n  mov byte [0], 1\nDone: ret\n");
  std::string makeprg = std::string(ZUNO_RUN_BINARY) + " --ticks 2 %";
  ToolResult vim = RunTool({VIM_PROGRAM, "-u", "NONE", "-i", "NONE", "-N", "-es", "-c",
                            "let &makeprg = '" + makeprg + "'", "-c", "silent make", "-c",
                            "call writefile(map(filter(getqflist(), 'v:val.valid'), "
                            "'bufname(v:val.bufnr) . \":\" . v:val.lnum . \":\" . v:val.col . \": \" . v:val.text'), '" +
                                found + "')",
                            "-c", "qa!", path});
  EXPECT_EQ(vim.status, 0) << vim.err;
  EXPECT_EQ(ReadFile(found), path + ":3:3:  error: SIGSEGV writing 0x0 (in EventTick)\n");
#endif
}

// Bad programs end as with zuno-as; bad scripts and options before anything runs.
// A run that zuno recorded in its window, with an edit and a fault that went back to the program
// before: played back, every frame is the recorded one; --ticks cuts it short.
TEST_F(ZunoRunTest, ARecordedRunPlaysBackAsRecorded) {
  std::string script = Program("recorded/run.txt"), gif = folder + "/replay.gif";
  ToolResult result = Run({"--input", script, "--gif", gif});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("zuno-run: replay matches the recording: 120 frames\n"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("rollback = previous program"), std::string::npos) << result.out;
  GifFrames frames = ReadGifFrames(gif);
  EXPECT_EQ(frames.error, "");
  EXPECT_GT(frames.frames.size(), 50u);
  result = Run({"--input", script, "--ticks", "10"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("zuno-run: replay matches the recording: "), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("rollback"), std::string::npos) << "cut before the fault";
}

TEST_F(ZunoRunTest, BadInputIsReportedWithItsPlace) {
  std::string badProgram = folder + "/bad.s", badScript = folder + "/bad.txt";
  std::string gifPath = folder + "/never.gif";
  WriteFile(badProgram, "mov eax, 1\nfrobnicate eax\n");
  WriteFile(badScript, "1 move 3 4\n\n2 press left\n");
  WriteFile(gifPath, "an earlier picture");
  std::string recorded = folder + "/recorded.txt", badRecorded = folder + "/bad-recorded.txt";
  WriteFile(recorded, "# zuno input recording\nload recorded.1.s\ntick 30 30\n");
  WriteFile(badRecorded, "load recorded.1.s\npress left\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out, errStart;
  };
  const Case cases[] = {
      {{"--gif", gifPath, "--png", gifPath, badProgram}, 1, "err = InvalidInstruction\n", badProgram + ":2:1: error: InvalidInstruction"},
      {{"--input", badScript, Program("every_third_tick.s")}, 2, "", badScript + ":3: error: unknown action 'press'"},
      {{"--input", folder + "/missing.txt", badProgram}, 2, "", "zuno-run: cannot read " + folder + "/missing.txt"},
      {{folder + "/missing.s"}, 2, "", "zuno-run: cannot read " + folder + "/missing.s"},
      {{"--scale", "0", badProgram}, 2, "", "zuno-run: --scale needs a whole number 1-64, not '0'"},
      {{"--ticks", "-5", badProgram}, 2, "", "zuno-run: --ticks needs a whole number"},
      {{"--png", badProgram}, 2, "", "zuno-run: missing file operand"},
      {{"--colour", badProgram}, 2, "", "zuno-run: unrecognized option '--colour'"},
      {{"--gif", folder + "/no/such/folder.gif", Program("every_third_tick.s")}, 2, "",
       "zuno-run: cannot write " + folder + "/no/such/folder.gif: No such file or directory"},
      {{"--input", recorded, badProgram}, 2, "", "zuno-run: a recorded script names its programs in its load lines"},
      {{"--input", recorded}, 2, "", recorded + ":2: error: cannot read " + folder + "/recorded.1.s"},
      {{"--input", badRecorded}, 2, "", badRecorded + ":2: error: unknown line 'press'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    ToolResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << result.err;
  }
  EXPECT_EQ(ReadFile(gifPath), "an earlier picture") << "a program that did not assemble touched the GIF";
  EXPECT_EQ(Run({"--help"}).out.rfind("Usage: zuno-run [OPTIONS] [--] FILE\n", 0), 0u);
  EXPECT_EQ(Run({"-h"}).out, Run({"--help"}).out);
  EXPECT_EQ(Run({"--version"}).out.rfind("zuno-run (ZUNO) ", 0), 0u);
}

// What is wrong with a run's inputs and outputs is found before it runs, with a clear message
// and status 2: nothing hangs, runs out of memory or aborts, and no output file is left behind
// by a run that did not go ahead.
TEST_F(ZunoRunTest, InputsAndOutputsAreCheckedBeforeTheRun) {
  const std::string program = Program("every_third_tick.s");
  const std::string png = folder + "/run.png", gif = folder + "/run.gif";
  const std::string missingFolder = folder + "/no/such";
  WriteFile(folder + "/old.png", "an earlier picture");
  symlink((folder + "/old.png").c_str(), (folder + "/link.gif").c_str());
  std::string tooLong(9000, ';');
  WriteFile(folder + "/long.s", tooLong);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out, errStart;
  };
  const Case cases[] = {
      {{"--input", folder, program}, 2, "", "zuno-run: cannot read " + folder + ": Is a directory\n"},
      {{"--input", "/dev/zero", program}, 2, "",
       "zuno-run: cannot read /dev/zero: it holds more than 1048576 bytes, the most an input script may hold\n"},
      {{"--png", missingFolder + "/x.png", "--gif", gif, program}, 2, "",
       "zuno-run: cannot write " + missingFolder + "/x.png: No such file or directory\n"},
      {{"--gif", gif, "--png", missingFolder + "/x.png", program}, 2, "",
       "zuno-run: cannot write " + missingFolder + "/x.png: No such file or directory\n"},
      {{"--png", folder, program}, 2, "", "zuno-run: cannot write " + folder + ": Is a directory\n"},
      {{"--png", png, "--gif", png, program}, 2, "", "zuno-run: --png " + png + " and --gif " + png +
       " are the same file; give each its own\n"},
      {{"--png", png, "--gif", folder + "/./run.png", program}, 2, "", "zuno-run: --png " + png},
      {{"--png", folder + "/old.png", "--gif", folder + "/link.gif", program}, 2, "",
       "zuno-run: --png " + folder + "/old.png"},
      {{"--png", folder + "/old.png", "--gif", missingFolder + "/x.gif", program}, 2, "",
       "zuno-run: cannot write " + missingFolder + "/x.gif"},
      {{folder + "/long.s"}, 1, "err = TooLarge\n",
       folder + "/long.s: error: TooLarge: the file is 9000 bytes long; at most 8191 bytes fit\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("zuno-run" + shown);
    ToolResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out) << "the run went ahead";
    EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << result.err;
    EXPECT_NE(access(png.c_str(), F_OK), 0) << "left " << png << " behind";
    EXPECT_NE(access(gif.c_str(), F_OK), 0) << "left " << gif << " behind";
    EXPECT_EQ(ReadFile(folder + "/old.png"), "an earlier picture");
  }
  // And the same outputs, each its own file, are written.
  EXPECT_EQ(Run({"--png", png, "--gif", gif, program}).status, 0);
  EXPECT_EQ(ReadFile(png).rfind("\x89PNG", 0), 0u);
  EXPECT_EQ(ReadFile(gif).rfind("GIF89a", 0), 0u);
}

// A byte-order mark at the start of the program or the script changes nothing in the run.
TEST_F(ZunoRunTest, AByteOrderMarkChangesNothing) {
  const std::string bom = "\xEF\xBB\xBF";
  std::string text = ReadFile(Program("every_third_tick.s"));
  WriteFile(folder + "/plain.s", text);
  WriteFile(folder + "/marked.s", bom + text);
  WriteFile(folder + "/plain.txt", "1 move 3 4\n2 down left\n");
  WriteFile(folder + "/marked.txt", bom + "1 move 3 4\n2 down left\n");
  ToolResult plain = Run({"--ticks", "10", "--input", folder + "/plain.txt", "--png", folder + "/plain.png",
                          folder + "/plain.s"});
  ToolResult marked = Run({"--ticks", "10", "--input", folder + "/marked.txt", "--png",
                           folder + "/marked.png", folder + "/marked.s"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out, plain.out);
  EXPECT_EQ(marked.err, plain.err);
  EXPECT_EQ(ReadFile(folder + "/marked.png"), ReadFile(folder + "/plain.png"));
}

// Started with standard input, output or error closed, the tool opens its files on other
// descriptors: the log never lands in the GIF or the PNG.
TEST_F(ZunoRunTest, ClosedStandardStreamsNeverReceiveTheLogOrThePictures) {
  for (const char* closing : {"<&-", ">&-", "2>&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closing);
    std::string gifPath = folder + "/run.gif", pngPath = folder + "/last.png";
    unlink(gifPath.c_str());
    unlink(pngPath.c_str());
    std::string command = std::string("'") + ZUNO_RUN_BINARY + "' --ticks 4 --gif '" + gifPath + "' --png '" + pngPath +
                          "' '" + Program("every_third_tick.s") + "' " + closing;
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    GifFrames gif = ReadGifFrames(gifPath);
    EXPECT_EQ(gif.error, "");
    EXPECT_FALSE(gif.frames.empty());
    RgbPicture picture;
    EXPECT_TRUE(ReadPngPicture(pngPath, &picture));
  }
}

// An output that is the program or the input script, by any name (a hard link included), is
// refused before anything is written, and the file stays as it was.
TEST_F(ZunoRunTest, AnOutputOverAnInputIsRefused) {
  std::string program = folder + "/prog.s", link = folder + "/link.s", script = folder + "/s.txt";
  std::string programText = ReadFile(Program("every_third_tick.s")), scriptText = "1 move 3 4\n";
  WriteFile(program, programText);
  WriteFile(script, scriptText);
  ASSERT_EQ(::link(program.c_str(), link.c_str()), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string errStart;
  };
  const Case cases[] = {
      {{"--png", program, program}, "zuno-run: --png " + program + " is the program " + program + " itself"},
      {{"--gif", link, program}, "zuno-run: --gif " + link + " is the program " + program + " itself"},
      {{"--input", script, "--gif", script, program}, "zuno-run: --gif " + script + " is the input script " + script},
      {{"--input", script, "--png", script, program}, "zuno-run: --png " + script + " is the input script " + script},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errStart);
    ToolResult result = Run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << result.err;
    EXPECT_EQ(ReadFile(program), programText);
    EXPECT_EQ(ReadFile(script), scriptText);
  }
}

// Under an address-space limit (ulimit -v) just large enough for some of the start-up, whatever
// the system refuses (the guest stack's reservation, a thread) ends the run with the fatal
// message and status 1, never a crash or an uncaught exception.
TEST_F(ZunoRunTest, ShortAddressSpaceEndsWithTheFatalMessage) {
  for (int limitKb = 260000; limitKb <= 340000; limitKb += 8000) {
    SCOPED_TRACE(limitKb);
    std::string errors = folder + "/errors.txt";
    std::string command = "ulimit -v " + std::to_string(limitKb) + " && exec '" + ZUNO_RUN_BINARY +
                          "' --ticks 2 '" + Program("every_third_tick.s") + "' > /dev/null 2> '" + errors + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << ReadFile(errors);
    if (WEXITSTATUS(status) == 0) continue;
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadFile(errors);
    EXPECT_EQ(ReadFile(errors).rfind("Fatal error: ", 0), 0u) << ReadFile(errors);
  }
}
