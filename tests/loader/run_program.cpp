/*
 * Forks a child whose stdout and stderr go to files in a temporary folder, waits for it, and only
 * then reads them, so no pipe can fill up and block it.
 */
#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_folder.h"

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
  std::string folder = MakeTempFolder();
  std::string outPath = folder + "/out", errPath = folder + "/err";
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    char* noEnvironment[] = {nullptr};  // in particular no DISPLAY
    execve(path.c_str(), argv.data(), noEnvironment);
    // Reached only when execve fails; _exit leaves without running the exit handlers or flushing
    // the stdio buffers copied from the parent.
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  RemoveTree(folder);
  return run;
}
