// The test host as a child process on Windows: loader_test_host.exe beside this test program,
// its standard streams in files that the tests read while it runs.
#include <windows.h>

#include <filesystem>

#include "host_process.h"
#include "file_steps.h"

static HANDLE OpenLog(const std::string& path) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

static std::wstring HostProgram() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(self).parent_path() / "loader_test_host.exe").wstring();
}

// The Windows host cannot move its roaming folder: XDG_DATA_HOME becomes the program file's path.
static void SetHostEnvironment(const HostProcess& host, std::vector<std::string> environment, bool set) {
  if (environment.empty()) environment.push_back("XDG_DATA_HOME=" + host.dataHome);
  for (const std::string& entry : environment) {
    // Splits at the first '=', so "A=b=c" gives the name A and the value b=c.
    size_t equals = entry.find('=');
    std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
    if (name == "XDG_DATA_HOME") {
      name = "LOADER_TEST_PROGRAM_FILE";
      value += "/zuno/kelp.s";
    }
    // A null value deletes the variable, so the second pass leaves none of these names for later
    // children.
    SetEnvironmentVariableA(name.c_str(), set ? value.c_str() : nullptr);
  }
}

void StartHost(HostProcess& host, std::vector<std::string> environment) {
  HANDLE out = OpenLog(host.root + "/log/out"), err = OpenLog(host.root + "/log/err");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION started{};
  std::wstring program = HostProgram();
  std::wstring commandLine = L"\"" + program + L"\"";
  SetHostEnvironment(host, environment, true);
  // TRUE passes on the inheritable log handles; the null environment copies this process's
  // variables as they are now.
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    host.handle = started.hProcess;
    host.pid = (pid_t)started.dwProcessId;
  }
  SetHostEnvironment(host, environment, false);
  CloseHandle(out);
  CloseHandle(err);
}

bool HostRunning(const HostProcess& host) {
  // A zero wait returns at once, and WAIT_TIMEOUT means the process has not ended.
  return host.handle && WaitForSingleObject(host.handle, 0) == WAIT_TIMEOUT;
}

void StopHost(HostProcess& host) {
  if (host.handle) {
    TerminateProcess(host.handle, 1);
    // TerminateProcess only starts the ending; the wait, 10 s at most, lets the child's log
    // handles close before RemoveTree deletes the files.
    WaitForSingleObject(host.handle, 10000);
    CloseHandle(host.handle);
    host.handle = nullptr;
    host.pid = -1;
  }
  if (!host.root.empty()) RemoveTree(host.root);
}
