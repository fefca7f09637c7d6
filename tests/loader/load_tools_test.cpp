// zuno-as against a load in this process, over the same files.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "load_fixture.h"
#include "loader/program_file.h"
#include "run_program.h"

namespace {

// zuno-as runs the same load steps as the window: for the same file it prints the same reload
// log and the same diagnostics, whatever the text holds.
TEST_F(LoadProgramTest, ZunoAsPrintsWhatALoadPrints) {
  const std::pair<const char*, std::string> cases[] = {
      {"a good text", "nop\nret\n"},
      {"a byte-order mark", "\xEF\xBB\xBFnop\n"},
      {"an assembly error", "nop\nmov rax,\n"},
      {"a carriage return alone", "nop\rret\n"},
      {"a text too long", std::string(9000, ';')},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    LoadOutput load = Load(content);
    ProgramRun tool = RunProgram(ZUNO_AS, {programFilePath});
    EXPECT_EQ(tool.out, load.out);
    EXPECT_EQ(tool.err, load.err);
  }
}

}  // namespace
