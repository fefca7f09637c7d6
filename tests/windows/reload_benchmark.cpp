// Save to "size = N": how long after a save zuno.exe's reload log shows the load, against a bare
// ReadDirectoryChangesW consumer that watches the same folder and prints one line for the first
// change of kelp.s, both child processes read through pipes in the same run. Every save style,
// texts of 118 B / 1 KB / 4 KB / 8 KB, a good save after a good one and after a failing one, and a
// load whose EventLoad faults. Prints medians, p90, the ratio to the bare consumer and that of
// the tenth percentiles.
// Given several builds of zuno.exe (an old one kept beside a new one), each runs on a program
// file of its own with a bare consumer of its own, and their saves take turns, so that a change
// in the machine's load falls on all of them alike; each row then shows every build's figures.
//   reload_benchmark.exe [SAVES [ZUNO_EXE...]]   (under Wine: tests/windows/run_under_wine.sh BUILD wine ...)
//   reload_benchmark.exe --bare FOLDER  (the bare consumer, started by the benchmark itself)
// Without ZUNO_EXE, the zuno.exe of this build. Set ZUNO_BENCHMARK_CHILD_ERRORS=1 to see the
// children's standard error (every failing save and fault says where).
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
          change->Action != FILE_ACTION_REMOVED && change->Action != FILE_ACTION_RENAMED_OLD_NAME) {
        std::printf("changed %lu\n", change->Action);
        std::fflush(stdout);
      }
      if (change->NextEntryOffset == 0) break;
      at += change->NextEntryOffset;
    }
  }
}

// A child process whose standard output a thread of its own reads, each line with the time it came.
struct Child {
  HANDLE process = nullptr;
  HANDLE output = nullptr;
  std::mutex lock;
  std::condition_variable came;
  std::vector<std::pair<Clock::time_point, std::string>> lines;
  bool ended = false;
};

static void ReadLines(Child* child) {
  std::string pending;
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(child->output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    Clock::time_point now = Clock::now();
    pending.append(buffer, got);
    std::lock_guard<std::mutex> hold(child->lock);
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      child->lines.emplace_back(now, line);
    }
    child->came.notify_all();
  }
  std::lock_guard<std::mutex> hold(child->lock);
  child->ended = true;
  child->came.notify_all();
}

static void Start(Child* child, const std::wstring& commandLine) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  CreatePipe(&readEnd, &writeEnd, &inherited, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = writeEnd;
  // The children's messages (every failing save and fault says where) would drown the table.
  HANDLE quiet = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                             nullptr);
  bool errorsShown = GetEnvironmentVariableW(L"ZUNO_BENCHMARK_CHILD_ERRORS", nullptr, 0) > 0;
  startup.hStdError = errorsShown ? GetStdHandle(STD_ERROR_HANDLE) : quiet;
  PROCESS_INFORMATION started{};
  std::wstring line = commandLine;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    child->process = started.hProcess;
  }
  CloseHandle(writeEnd);
  CloseHandle(quiet);
  child->output = readEnd;
  std::thread(ReadLines, child).detach();
}

// The time of the first line since `since` that `match` accepts, dropping it and those before;
// false after 10 s. A line from before is left over from an earlier save (a second load of it).
static bool Take(Child* child, const std::function<bool(const std::string&)>& match, Clock::time_point* when,
                 Clock::time_point since = {}) {
  std::unique_lock<std::mutex> hold(child->lock);
  auto found = [&] {
    for (size_t i = 0; i < child->lines.size(); i++) {
      if (child->lines[i].first < since || !match(child->lines[i].second)) continue;
      *when = child->lines[i].first;
      child->lines.erase(child->lines.begin(), child->lines.begin() + (long)i + 1);
      return true;
    }
    return false;
  };
  return child->came.wait_for(hold, std::chrono::seconds(10), [&] { return found() || child->ended; }) &&
         !child->ended;
}

static void Drop(Child* child) {
  std::lock_guard<std::mutex> hold(child->lock);
  child->lines.clear();
}

static void Stop(Child* child) {
  TerminateProcess(child->process, 0);
  WaitForSingleObject(child->process, 5000);
  CloseHandle(child->process);
}

static void WriteText(const fs::path& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A text of about `size` bytes: a first line that decides what it does, then nops, then a comment.
static std::string ProgramText(size_t size, int variant, const char* first) {
  std::string text = first;
  for (int i = 0; i < variant; i++) text += "nop\n";
  const std::string body = "nop ; padding\n";
  while (text.size() + body.size() + 2 < size) text += body;
  if (text.size() + 1 < size) text += std::string(size - text.size() - 1, ';');
  return text + "\n";
}

struct Style {
  const char* name;
  void (*save)(const fs::path& folder, const std::string& text);
  bool staged;  // the text is written beside the file before the clock starts
};

static void SaveInPlace(const fs::path& folder, const std::string& text) { WriteText(folder / "kelp.s", text); }
static void SaveByRename(const fs::path& folder, const std::string&) {
  MoveFileExW((folder / ".kelp.s.tmp").c_str(), (folder / "kelp.s").c_str(), MOVEFILE_REPLACE_EXISTING);
}
static void SaveAsNewFile(const fs::path& folder, const std::string& text) {
  MoveFileExW((folder / "kelp.s").c_str(), (folder / "kelp.s~").c_str(), MOVEFILE_REPLACE_EXISTING);
  WriteText(folder / "kelp.s", text);
}
static void SaveRemovedFirst(const fs::path& folder, const std::string& text) {
  DeleteFileW((folder / "kelp.s").c_str());
  WriteText(folder / "kelp.s", text);
}

static const Style styles[] = {{"in place", SaveInPlace, false}, {"by rename", SaveByRename, true},
                               {"as a new file", SaveAsNewFile, false}, {"removed first", SaveRemovedFirst, false}};

static bool IsResult(const std::string& line) { return line.rfind("size = ", 0) == 0 || line.rfind("err = ", 0) == 0; }
static bool IsWaiting(const std::string& line) { return line == "waiting"; }
static bool IsChange(const std::string& line) { return line.rfind("changed ", 0) == 0; }

static double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(values.size() * share))];
}

// One build of zuno.exe on a program file of its own, and the bare consumer of that folder.
struct Subject {
  fs::path folder;
  Child zuno, bare;
  std::vector<double> tookBare, tookZuno;
};

// One save of `text` in `style`, after `before` (none when empty); false when it was not seen.
static bool MeasureOnce(Subject* subject, const Style& style, const std::string& text, const std::string& before) {
  Clock::time_point seen, loaded, seen2;
  if (!before.empty()) {
    auto saved = Clock::now();
    SaveInPlace(subject->folder, before);
    if (!Take(&subject->zuno, IsResult, &loaded, saved) || !Take(&subject->zuno, IsWaiting, &loaded, saved))
      return false;
    Sleep(40);  // a tick or more: the good program has proven itself
  }
  if (style.staged) WriteText(subject->folder / ".kelp.s.tmp", text);
  Sleep(20);
  Drop(&subject->bare);
  auto start = Clock::now();
  style.save(subject->folder, text);
  if (!Take(&subject->bare, IsChange, &seen, start) || !Take(&subject->zuno, IsResult, &loaded, start) ||
      !Take(&subject->zuno, IsWaiting, &seen2, start))
    return false;
  subject->tookBare.push_back(std::chrono::duration<double, std::milli>(seen - start).count());
  subject->tookZuno.push_back(std::chrono::duration<double, std::milli>(loaded - start).count());
  Sleep(20);
  return true;
}

// One row: `saves` saves of `texts` in `style` for every subject in turn, each after `before`.
static bool Measure(std::vector<Subject>& subjects, const Style& style, size_t size, const char* after,
                    const std::string texts[2], const std::string& before, int saves) {
  for (Subject& subject : subjects) subject.tookBare.clear(), subject.tookZuno.clear();
  for (int i = 0; i < saves; i++)
    for (Subject& subject : subjects)
      if (!MeasureOnce(&subject, style, texts[i % 2], before)) return false;
  std::printf("%-14s %5zu %-8s", style.name, size, after);
  for (const Subject& subject : subjects) {
    double bareMedian = Percentile(subject.tookBare, 0.5), zunoMedian = Percentile(subject.tookZuno, 0.5);
    // The tenth percentiles' ratio: what is left when the machine's load happens to spare a save.
    double bareLow = Percentile(subject.tookBare, 0.1), zunoLow = Percentile(subject.tookZuno, 0.1);
    std::printf(" | %7.3f %7.3f %7.3f %5.2f %5.2f", bareMedian, zunoMedian, Percentile(subject.tookZuno, 0.9),
                zunoMedian / bareMedian, zunoLow / bareLow);
  }
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

static std::wstring Quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--bare") return BareConsumer(argv[2]);
  int saves = argc > 1 ? _wtoi(argv[1]) : 40;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::vector<fs::path> builds;
  for (int i = 2; i < argc; i++) builds.push_back(fs::absolute(argv[i]));
  if (builds.empty()) builds.push_back(fs::path(self).parent_path().parent_path().parent_path() / "zuno.exe");
  // Each build in a window, on a program file in a folder of its own in the roaming folder.
  wchar_t* roaming = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) return 1;
  fs::path base = roaming;
  CoTaskMemFree(roaming);
  std::vector<Subject> subjects(builds.size());
  for (size_t i = 0; i < builds.size(); i++) {
    Subject& subject = subjects[i];
    subject.folder = base / (builds.size() == 1 ? std::wstring(L"zuno") : L"zuno-benchmark-" + std::to_wstring(i));
    fs::create_directories(subject.folder);
    WriteText(subject.folder / "kelp.s", "ret\n");
    Start(&subject.bare, Quoted(self) + L" --bare " + Quoted(subject.folder));
    Start(&subject.zuno, Quoted(builds[i]) + L" " + Quoted(subject.folder / "kelp.s"));
    Clock::time_point when;
    if (!Take(&subject.bare, [](const std::string& line) { return line == "ready"; }, &when) ||
        !Take(&subject.zuno, [](const std::string& line) { return line.rfind("size = ", 0) == 0; }, &when)) {
      std::fprintf(stderr, "the bare consumer or %ls did not start\n", builds[i].c_str());
      return 1;
    }
  }
  Sleep(500);
  std::printf("%-14s %5s %-8s", "save", "size", "after");
  for (const fs::path& build : builds) std::printf(" | %-35.35ls", build.filename().c_str());
  std::printf("\n%-14s %5s %-8s", "", "", "");
  for (size_t i = 0; i < builds.size(); i++) std::printf(" | %7s %7s %7s %5s %5s", "bare ms", "zuno ms", "p90", "ratio", "p10 r");
  std::printf("\n");
  bool ok = true;
  for (size_t size : {size_t(118), size_t(1024), size_t(4096), size_t(8191)}) {
    const std::string good[2] = {ProgramText(size, 0, "ret\n"), ProgramText(size, 1, "ret\n")};
    const std::string failing = ProgramText(size, 2, "bad_instruction\n");
    const std::string faulting[2] = {ProgramText(size, 0, "mov rax, [0]\nret\n"), ProgramText(size, 1, "mov rax, [0]\nret\n")};
    for (const Style& style : styles) ok = ok && Measure(subjects, style, size, "good", good, "", saves);
    for (const Style& style : styles) ok = ok && Measure(subjects, style, size, "failing", good, failing, saves);
    Style faultingLoad = {"faulting load", SaveInPlace, false};
    ok = ok && Measure(subjects, faultingLoad, size, "good", faulting, ProgramText(size, 3, "ret\n"), saves);
  }
  if (!ok) std::fprintf(stderr, "a save was not seen within 10 s\n");
  for (Subject& subject : subjects) {
    Stop(&subject.zuno);
    Stop(&subject.bare);
  }
  return ok ? 0 : 1;
}
