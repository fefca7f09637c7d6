// The test host as a child process on Linux: fork, exec, kill.
#include "host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_steps.h"

static void RunHostInChild(const HostProcess& host, const std::vector<std::string>& environment) {
  // Has the kernel kill the host when its parent goes away, so a test that crashes leaves none
  // running. The setting survives the execve below.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int out = open((host.root + "/log/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open((host.root + "/log/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  // The pointers refer to the strings in `environment`, which stay alive until execve replaces the
  // process; execve needs the closing null.
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(LOADER_TEST_HOST), nullptr};
  execve(LOADER_TEST_HOST, argv, envp.data());
  // Reached only if execve fails. _exit skips the exit handlers and stdio buffers copied from the
  // test process.
  _exit(127);
}

void StartHost(HostProcess& host, std::vector<std::string> environment) {
  if (environment.empty()) environment.push_back("XDG_DATA_HOME=" + host.dataHome);
  pid_t pid = fork();
  if (pid == 0) RunHostInChild(host, environment);
  host.pid = pid;
}

bool HostRunning(const HostProcess& host) {
  int status;
  // With WNOHANG, 0 means that the child has not exited.
  return host.pid > 0 && waitpid(host.pid, &status, WNOHANG) == 0;
}

void StopHost(HostProcess& host) {
  if (host.pid > 0) {
    kill(host.pid, SIGKILL);
    // Waits for the killed host to be gone before its folder is removed, so it cannot write there
    // meanwhile.
    waitpid(host.pid, nullptr, 0);
    host.pid = -1;
  }
  if (!host.root.empty()) RemoveTree(host.root);
}
