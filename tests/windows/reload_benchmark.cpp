// Save to "size = N": how long after a save by rename the reload log shows the load, against a
// bare ReadDirectoryChangesW consumer that prints one line per change of kelp.s. Both run as
// child processes whose standard output is read through a pipe, the same way.
//   reload_benchmark.exe [SAVES]      (under Wine: tests/windows/run_under_wine.sh BUILD wine ...)
//   reload_benchmark.exe --bare FOLDER  (the bare consumer, started by the benchmark itself)
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static int BareConsumer(const wchar_t* folder) {
  HANDLE directory = CreateFileW(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return 1;
  alignas(DWORD) static unsigned char changes[32768];
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    DWORD got = 0;
    if (!ReadDirectoryChangesW(directory, changes, sizeof changes, FALSE,
                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE, &got, nullptr,
                               nullptr))
      return 1;
    for (size_t at = 0; got > 0;) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(changes + at);
      if (CompareStringOrdinal(change->FileName, (int)(change->FileNameLength / sizeof(WCHAR)), L"kelp.s", 6,
                               TRUE) == CSTR_EQUAL &&
          change->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        std::printf("size = 0\n");
        std::fflush(stdout);
      }
      if (change->NextEntryOffset == 0) break;
      at += change->NextEntryOffset;
    }
  }
}

struct Child {
  HANDLE process = nullptr;
  HANDLE output = nullptr;
  std::string pending;
};

static Child Start(const std::wstring& commandLine, const std::wstring& programFile) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  CreatePipe(&readEnd, &writeEnd, &inherited, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetEnvironmentVariableW(L"LOADER_TEST_PROGRAM_FILE", programFile.c_str());
  PROCESS_INFORMATION started{};
  std::wstring line = commandLine;
  Child child;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    child.process = started.hProcess;
  }
  CloseHandle(writeEnd);
  child.output = readEnd;
  return child;
}

// Reads lines until one starts with `prefix`; false when the child's output ends.
static bool ReadUntil(Child* child, const std::string& prefix) {
  for (;;) {
    size_t end;
    while ((end = child->pending.find('\n')) != std::string::npos) {
      std::string line = child->pending.substr(0, end);
      child->pending.erase(0, end + 1);
      if (line.rfind(prefix, 0) == 0) return true;
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(child->output, buffer, sizeof buffer, &got, nullptr) || got == 0) return false;
    child->pending.append(buffer, got);
  }
}

static void Stop(Child* child) {
  TerminateProcess(child->process, 0);
  WaitForSingleObject(child->process, 5000);
  CloseHandle(child->process);
  CloseHandle(child->output);
}

static void WriteText(const fs::path& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Median and 90th percentile in milliseconds of `saves` saves by rename.
static void Measure(const char* name, const std::wstring& commandLine, const fs::path& folder, int saves,
                    const char* ready, const char* afterLoad) {
  fs::path file = folder / "kelp.s", staged = folder / ".kelp.s.tmp";
  WriteText(file, "ret\n");
  Child child = Start(commandLine, file.wstring());
  if (!ReadUntil(&child, ready)) {
    std::fprintf(stderr, "%s did not start\n", name);
    return;
  }
  std::vector<double> took;
  for (int i = 0; i < saves; i++) {
    WriteText(staged, i % 2 ? "nop\nret\n" : "nop\nnop\nret\n");
    Sleep(30);
    auto start = Clock::now();
    MoveFileExW(staged.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ReadUntil(&child, "size = ")) break;
    took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (afterLoad) ReadUntil(&child, afterLoad);
    Sleep(20);
  }
  Stop(&child);
  std::sort(took.begin(), took.end());
  if (took.empty()) return;
  std::printf("%-36s %3zu saves: median %.3f ms, p90 %.3f ms, min %.3f ms\n", name, took.size(),
              took[took.size() / 2], took[took.size() * 9 / 10], took.front());
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--bare") return BareConsumer(argv[2]);
  int saves = argc > 1 ? _wtoi(argv[1]) : 100;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  fs::path here = fs::path(self).parent_path();
  fs::path folder = fs::temp_directory_path() / ("zuno-reload-bench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  Measure("bare ReadDirectoryChangesW consumer", L"\"" + std::wstring(self) + L"\" --bare \"" + folder.wstring() + L"\"",
          folder, saves, "ready", nullptr);
  Measure("zuno's watcher and load (test host)", L"\"" + (here / "loader_test_host.exe").wstring() + L"\"", folder,
          saves, "size = ", "waiting");
  // zuno.exe itself, on its own program file in the roaming folder, in a window.
  wchar_t* roaming = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    fs::path own = fs::path(roaming) / "zuno";
    fs::create_directories(own);
    Measure("zuno.exe", L"\"" + (here.parent_path().parent_path() / "zuno.exe").wstring() + L"\"", own, saves,
            "size = ", "waiting");
  }
  CoTaskMemFree(roaming);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
