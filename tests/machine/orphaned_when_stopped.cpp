// Runs a command as ctest runs a test, in ctest's process group, and orphans that group while
// the command is stopped, as when the shell that started ctest exits during a test that stops its
// own process: the kernel then sends the group SIGHUP and SIGCONT. Exits with the command's
// status, or 128 + the signal that ended it.
//   orphaned_when_stopped COMMAND...
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

// The state letter of process `pid` in /proc (' ' once it is gone).
static char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return ' ';
  return line[line.rfind(')') + 2];
}

// The ctest: leads a group of its own, which SIGHUP does not end, and runs the command in it.
[[noreturn]] static void RunGroupLeader(char** command, int pidPipe, int statusPipe) {
  setpgid(0, 0);
  signal(SIGHUP, SIG_IGN);
  pid_t child = fork();
  if (child == 0) {
    signal(SIGHUP, SIG_DFL);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  if (write(pidPipe, &child, sizeof child) != sizeof child) _exit(1);
  waitpid(child, &status, 0);
  int result = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  if (write(statusPipe, &result, sizeof result) != sizeof result) _exit(1);
  _exit(0);
}

// The shell: in a session of its own, the only link of the leader's group to that session. It
// exits as soon as the command stops, which orphans the group.
[[noreturn]] static void RunShell(char** command, const int pidPipe[2], int statusPipe) {
  setsid();
  if (fork() == 0) RunGroupLeader(command, pidPipe[1], statusPipe);
  pid_t child = -1;
  if (read(pidPipe[0], &child, sizeof child) != sizeof child) _exit(1);
  for (char state; (state = ProcessState(child)) != 'T' && state != ' ' && state != 'Z';) usleep(1000);
  _exit(0);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: orphaned_when_stopped COMMAND...\n");
    return 2;
  }
  // The orphans come back to this process, which is outside their session.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int pidPipe[2], statusPipe[2];
  if (pipe(pidPipe) != 0 || pipe(statusPipe) != 0) return 1;
  if (fork() == 0) RunShell(argv + 1, pidPipe, statusPipe[1]);
  close(statusPipe[1]);
  int result = 1;
  if (read(statusPipe[0], &result, sizeof result) != sizeof result) std::fprintf(stderr, "orphaned_when_stopped: no status\n");
  while (wait(nullptr) > 0) {
  }
  if (result > 128) std::fprintf(stderr, "orphaned_when_stopped: the command ended by signal %d\n", result - 128);
  return result;
}
