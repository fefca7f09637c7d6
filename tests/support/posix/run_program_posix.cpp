/*
 * Runs a program to its end, feeding its input through a pipe and sending its output and errors to
 * files that are read back afterwards. With files, a child that writes a lot cannot block on a
 * full pipe while the parent is still writing input.
 */
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_text.h"
#include "temp_folder.h"

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& outPath, bool keepEnvironment) {
  std::string folder = MakeTempFolder("zuno-run");
  std::string capturePath = folder + "/out", errPath = folder + "/err";
  const std::string& stdoutPath = outPath.empty() ? capturePath : outPath;
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[0], 0);
    close(pipeFds[0]);
    // A write end left open in the child would keep its own input from ever ending.
    close(pipeFds[1]);
    dup2(open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    char* noEnvironment[] = {nullptr};
    execve(path.c_str(), argv.data(), keepEnvironment ? environ : noEnvironment);
    // Reached only when execve fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  close(pipeFds[0]);
  // A program that reads less than all of it ends the pipe early: that is no failure here.
  signal(SIGPIPE, SIG_IGN);
  for (size_t done = 0; done < input.size();) {
    ssize_t put = write(pipeFds[1], input.data() + done, input.size() - done);
    if (put <= 0) break;
    done += (size_t)put;
  }
  // Must come before the wait, or a child reading to the end of its input would never finish.
  close(pipeFds[1]);
  ProgramRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (outPath.empty()) run.out = ReadFile(capturePath);
  run.err = ReadFile(errPath);
  RemoveTree(folder);
  return run;
}
