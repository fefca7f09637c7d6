// The commands that the README, the guides and the manual pages show with their output print
// that output: each `$ COMMAND` line of a code block (a man page's .nf block, a fenced block of a
// Markdown file) runs with the built programs first on the PATH, in a scratch folder, and what it
// prints (both streams) is compared with the lines the text shows after it. A command the text
// shows no output for still runs, for the files it makes. The example paths of the pages,
// /usr/share/doc/zuno/..., are the source tree's; `cat FILE` of a file that no command makes is
// the text showing what the file holds, so the file is made with those lines; and a program file
// (NAME.s, ~/.local/share/zuno/kelp.s) that no command makes is the first-start program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "example_run.h"
#include "loader/example_program.h"

namespace {

struct ShownCommand {
  std::string doc;      // repo path of the text
  int line;             // where the command starts
  std::string command;  // as the shell takes it
  std::string output;   // as shown; empty when the text shows none
  bool outputShown;
};

// One block of a doc: the command lines and the lines shown after each.
using Block = std::vector<std::pair<int, std::string>>;

// A man page's roff escapes, as the page prints them.
std::string Unroff(std::string line) {
  static const std::pair<const char*, const char*> escapes[] = {
      {"\\e", "\\"}, {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""}, {"\\(ti", "~"}};
  std::string out;
  for (size_t i = 0; i < line.size();) {
    bool replaced = false;
    for (const auto& [from, to] : escapes) {
      size_t size = std::char_traits<char>::length(from);
      if (line.compare(i, size, from) == 0) {
        out += to;
        i += size;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += line[i++];
  }
  return out;
}

std::vector<Block> Blocks(const std::string& path, const std::string& text) {
  bool man = path.rfind("man/", 0) == 0;
  std::vector<Block> blocks;
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  for (int number = 1; std::getline(lines, line); number++) {
    bool opens = man ? line == ".nf" : line.rfind("```", 0) == 0 && !inside;
    bool closes = man ? line == ".fi" : line.rfind("```", 0) == 0 && inside;
    if (opens && !inside) {
      inside = true;
      blocks.emplace_back();
    } else if (closes) {
      inside = false;
    } else if (inside) {
      blocks.back().push_back({number, man ? Unroff(line) : line});
    }
  }
  return blocks;
}

std::vector<ShownCommand> Commands(const std::string& doc, const Block& block) {
  std::vector<ShownCommand> commands;
  for (size_t i = 0; i < block.size(); i++) {
    const auto& [number, line] = block[i];
    if (line.rfind("$ ", 0) == 0) {
      commands.push_back({doc, number, line.substr(2), "", false});
      // A line ending in a backslash goes on on the next one.
      while (commands.back().command.ends_with("\\") && i + 1 < block.size())
        commands.back().command += "\n" + block[++i].second;
    } else if (!commands.empty()) {
      commands.back().output += line + "\n";
      commands.back().outputShown = true;
    }
  }
  return commands;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The words of a command that name files: `cat FILE` shown with its content, program files.
void MakeNamedFiles(const ShownCommand& shown, const std::string& folder, const std::string& home) {
  std::istringstream words(shown.command);
  std::vector<std::string> list;
  for (std::string word; words >> word;) list.push_back(word);
  if (list.size() == 2 && list[0] == "cat" && !std::filesystem::exists(folder + "/" + list[1])) {
    std::ofstream(folder + "/" + list[1]) << shown.output;
    return;
  }
  for (std::string word : list) {
    bool here = word.find('/') == std::string::npos, inHome = word.rfind("~/", 0) == 0;
    if (!word.ends_with(".s") || (!here && !inHome)) continue;
    std::string path = word.rfind("~/", 0) == 0 ? home + word.substr(1) : folder + "/" + word;
    if (std::filesystem::exists(path)) continue;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(ExampleProgram, ExampleProgramSize);
  }
}

// Runs `command` with sh in `folder`; what it printed on both streams.
std::string RunShown(const std::string& command, const std::string& folder, const std::string& home) {
  std::string script = "cd '" + folder + "' && HOME='" + home + "' PATH='" + ZUNO_TOOLS_DIR +
                       "':\"$PATH\" exec 2>&1 && " + command;
  std::string output;
  FILE* pipe = popen(("sh -c " + std::string("'") + Replaced(script, "'", "'\\''") + "'").c_str(), "r");
  if (!pipe) return "(could not start sh)";
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  pclose(pipe);
  return output;
}

TEST(DocsCommandsTest, EveryCommandShownWithItsOutputPrintsThatOutput) {
  const std::string root = ZUNO_SOURCE_DIR;
  std::vector<std::string> docs = {"README.md", "man/zuno.1", "man/zuno-as.1", "man/zuno-run.1"};
  for (const auto& entry : std::filesystem::directory_iterator(root + "/docs"))
    if (entry.path().extension() == ".md") docs.push_back("docs/" + entry.path().filename().string());
  int compared = 0;
  for (const std::string& doc : docs) {
    std::string text = ReadFile(root + "/" + doc);
    ASSERT_FALSE(text.empty()) << doc;
    for (const Block& block : Blocks(doc, text)) {
      char scratch[] = "/tmp/zuno-docs-XXXXXX";
      ASSERT_TRUE(mkdtemp(scratch));
      std::string folder = scratch, home = folder + "/home";
      std::filesystem::create_directories(home);
      for (const ShownCommand& shown : Commands(doc, block)) {
        std::string command = Replaced(shown.command, "/usr/share/doc/zuno/", root + "/");
        MakeNamedFiles(shown, folder, home);
        std::string printed = RunShown(command, folder, home);
        if (!shown.outputShown) continue;
        compared++;
        if (printed != shown.output)
          ADD_FAILURE() << doc << ":" << shown.line << ": the command\n  $ " << shown.command
                        << "\nprints\n" << printed << "(end)\nbut " << doc << " shows\n" << shown.output
                        << "(end)\nFix the text there, or the program.";
      }
      std::filesystem::remove_all(folder);
    }
  }
  EXPECT_GT(compared, 0) << "no command with its output found: the test reads the docs wrongly";
}

}  // namespace
