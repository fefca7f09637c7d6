/*
 * Runs zuno as a child process on an X display, plays the user and other X clients towards it, and
 * judges what its window shows. StartXServer, or UseWindowsHost for a display that is already
 * there, fills xSession, whose connection the window, input and picture functions share, so one of
 * the two must come first. Launch gives a run its folder and program file, spawns zuno and waits
 * for a window that has stopped moving. Input goes in through the XTest extension; pictures come
 * back through XGetImage and are compared pixel by pixel with a layout worked out here. Zuno
 * answers in its own time, so the waiting functions poll through WaitUntil. StopZuno ends a run
 * and StopXServer the session.
 */
#include "window_harness.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "display/notice_band.h"
#include "display/pixel_colours.h"

XSession xSession;

static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The condition is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0. A slow condition is not interrupted: the deadline is checked between tries, 10 ms
// apart.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(10);
  }
  return true;
}

// Starts `argv` with `environment` applied to ours ("NAME=value" sets, "NAME" removes); standard
// output and error to the given files.
static pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& outPath, const std::string& errPath, int keepFd = -1) {
  // The parent returns here at once, with -1 if the fork failed; Kill ignores such a pid.
  // Everything below runs in the child.
  pid_t pid = fork();
  if (pid != 0) return pid;
  // In a process group of its own the child does not get the signals a terminal sends to the group
  // of the tests, such as Ctrl+C.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test killed by its timeout leaves no server behind
  for (const std::string& e : environment) {
    // putenv keeps the pointer it is given instead of copying the text, hence the strdup; the exec
    // replaces the child's memory, so nothing frees it.
    if (e.find('=') == std::string::npos) unsetenv(e.c_str());
    else putenv(strdup(e.c_str()));
  }
  // The files are opened before the loop below closes descriptors: a path such as /dev/fd/7 can be
  // opened only while descriptor 7 is still there.
  int out = open(outPath.empty() ? "/dev/null" : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(errPath.empty() ? "/dev/null" : errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int in = open("/dev/null", O_RDONLY);
  dup2(in, 0), dup2(out, 1), dup2(err, 2);
  // The child must not hold on to the test's pipes or its X connection: a pipe's reader sees the
  // end only when the last copy of the write end is closed. keepFd is the one descriptor passed on
  // by number.
  for (int fd = 3; fd < 1024; fd++)
    if (fd != keepFd) close(fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when the exec failed. _exit skips the exit handlers and buffered output copied
  // from the test process; 127 is what a shell reports for a command it cannot find.
  _exit(127);
}

// The guard matters: kill with pid 0 would signal the caller's own process group, and with -1
// every process it may signal. Waiting for the child leaves no zombie, and the zero makes a second
// call do nothing.
static void Kill(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGKILL);
  waitpid(*pid, nullptr, 0);
  *pid = 0;
}

std::string DisplayName() {
  std::string name = ":";
  name += std::to_string(xSession.displayNumber);
  return name;
}

// Xvfb writes the display number it chose to -displayfd once it accepts connections.
static int ReadDisplayNumber(int fd, int timeoutMs) {
  // The text is kept across polls, since the digits may come in pieces. Only the newline ends the
  // number: without it a "1" read early could be taken for display 1 when "12" was on its way. A
  // timeout gives -1.
  std::string text;
  bool ok = WaitUntil([&] {
    char c;
    while (read(fd, &c, 1) == 1) {
      if (c == '\n') return true;
      text += c;
    }
    return false;
  }, timeoutMs);
  return ok && !text.empty() ? atoi(text.c_str()) : -1;
}

// Windows come and go while the harness looks at them: a failed request is no test failure.
static int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Leaves xSession alone, so a test can run a further server beside the shared one. When the
// display number never comes the result holds -1 but still the pid, which the caller must give to
// StopXvfb.
XServer StartXvfb(int width, int height, const std::vector<std::string>& extraArguments,
                  const std::string& logPath) {
  XServer server;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return server;
  // The read end must not block, or ReadDisplayNumber would hang in read and never get to its
  // timeout.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  int childFd = dup(fds[1]);  // without O_CLOEXEC, to survive the exec
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(childFd), "-screen", "0",
                                screen, "-noreset", "-nolisten", "tcp"};
  argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
  // childFd is given twice: in argv, as the number Xvfb writes to, and as the descriptor that
  // Spawn leaves open. The parent's copies are closed only after the fork has duplicated them.
  server.pid = Spawn(argv, {}, "", logPath, childFd);
  close(childFd);
  close(fds[1]);
  server.displayNumber = ReadDisplayNumber(fds[0], 15000);
  close(fds[0]);
  return server;
}

void StopXvfb(XServer* server) { Kill(&server->pid); }

bool StartXServer(int width, int height) {
  // Set before the first request, because Xlib's default handler ends the process on any failed
  // request. The handler holds for the whole process.
  XSetErrorHandler(IgnoreXError);
  xSession.folder = MakeTempFolder("zuno-x");
  XServer server = StartXvfb(width, height, {}, xSession.folder + "/xvfb.log");
  // The pid is recorded before the result is checked, so StopXServer can end the server after a
  // failed start as well.
  xSession.xvfb = server.pid;
  xSession.displayNumber = server.displayNumber;
  if (xSession.displayNumber < 0) return false;
  xSession.display = XOpenDisplay(DisplayName().c_str());
  xSession.width = width, xSession.height = height;
  int event, error, major, minor;
  // Without the XTest extension the pointer, button and key functions could deliver nothing, so
  // its absence fails the start.
  return xSession.display && XTestQueryExtension(xSession.display, &event, &error, &major, &minor);
}

// A window manager that follows the EWMH convention sets this property on the root window, naming
// a window of its own. One value of type WINDOW is taken as proof that it runs.
static bool WindowManagerRuns() {
  Atom check = XInternAtom(xSession.display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(xSession.display, DefaultRootWindow(xSession.display), check, 0, 1, False,
                     XA_WINDOW, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return count == 1;
}

// Needs a StartXServer that succeeded: the configuration goes into the session's folder, and the
// wait asks over the session's connection.
bool StartWindowManager() {
  // No key bindings: the window manager must not take Alt+Enter, Alt+F4 or F10 for itself.
  std::string config = xSession.folder + "/rc.xml";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                           "<focus><focusNew>yes</focusNew></focus>\n"
                           "<keyboard></keyboard>\n"
                           "</openbox_config>\n";
  xSession.windowManager =
      Spawn({"openbox", "--sm-disable", "--config-file", config}, {"DISPLAY=" + DisplayName()}, "",
            xSession.folder + "/openbox.log");
  return WaitUntil(WindowManagerRuns, 10000);
}

// The connection is closed while the server still runs: Xlib ends the whole process when it finds
// its connection broken. The folder goes last, after the processes that log into it.
void StopXServer() {
  if (xSession.display) XCloseDisplay(xSession.display);
  xSession.display = nullptr;
  Kill(&xSession.windowManager);
  Kill(&xSession.xvfb);
  RemoveTree(xSession.folder);
  xSession.folder.clear();
}

// Set by UseWindowsHost: zuno.exe is then started through wine, and its program file lies in the
// Wine prefix instead of the run's own folder.
bool windowsHost;

std::string ZunoBinary() {
  // UseWindowsHost has checked that ZUNO_EXE is set before it sets the flag; a null pointer must
  // not reach std::string.
  if (windowsHost) return getenv("ZUNO_EXE");
  const char* chosen = getenv("ZUNO_TEST_BINARY");  // another build of zuno, such as the installed one
  return chosen && *chosen ? chosen : ZUNO_BINARY;
}

// The path is the same for each run, so runs under Wine share one program file. The folder may
// already exist; mkdir then fails, which does no harm.
static std::string WineProgramPath() {
  const char* roaming = getenv("ZUNO_WINE_ROAMING");
  std::string folder = std::string(roaming ? roaming : "") + "/zuno";
  mkdir(folder.c_str(), 0700);
  return folder + "/kelp.s";
}

// Starts no server and no window manager: it joins the display that DISPLAY names, which must be a
// local one, beginning with a colon.
bool UseWindowsHost() {
  const char* display = getenv("DISPLAY");
  if (!getenv("ZUNO_EXE") || !getenv("ZUNO_WINE_ROAMING") || !display || display[0] != ':') return false;
  XSetErrorHandler(IgnoreXError);
  windowsHost = true;
  // atoi stops at the first character that is no digit, so ":99.0" gives 99.
  xSession.displayNumber = atoi(display + 1);
  xSession.display = XOpenDisplay(display);
  if (!xSession.display) return false;
  xSession.width = DisplayWidth(xSession.display, DefaultScreen(xSession.display));
  xSession.height = DisplayHeight(xSession.display, DefaultScreen(xSession.display));
  xSession.folder = MakeTempFolder("zuno-x");
  return true;
}

// SDL names the window "ZUNO" and stamps it with _NET_WM_PID.
static bool IsZunoWindow(Window window, pid_t pid) {
  Display* d = xSession.display;
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool match = false;
  // Xlib hands out values of format 32 as an array of longs, 8 bytes each on a 64-bit system, so
  // the pid is read as an unsigned long and then narrowed.
  if (XGetWindowProperty(d, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success && data && count == 1)
    match = pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
  if (data) XFree(data);
  char* name = nullptr;
  if (match && XFetchName(d, window, &name) && name) {
    match = std::string(name) == "ZUNO";
    XFree(name);
  }
  return match;
}

// Searches the tree depth first, because a window manager usually puts a program's window inside a
// frame, below the root's direct children. A match counts only when viewable, that is when it and
// all its ancestors are mapped. A window that vanishes during the search fails its query and is
// passed over. 0 means none was found.
static Window FindWindowOf(Window parent, pid_t pid) {
  Window root, up, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(xSession.display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; i++) {
    XWindowAttributes attributes;
    if (IsZunoWindow(children[i], pid) && XGetWindowAttributes(xSession.display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      found = children[i];
    else
      found = FindWindowOf(children[i], pid);
  }
  if (children) XFree(children);
  return found;
}

XWindowId FindZunoWindow(pid_t pid) { return FindWindowOf(DefaultRootWindow(xSession.display), pid); }

// Unlike FindWindowOf it asks neither for an owner nor for a mapped window: the title must match
// exactly, and the first match of the walk wins.
static Window FindTitled(Window parent, const char* title) {
  Window root, up, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(xSession.display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; i++) {
    char* name = nullptr;
    if (XFetchName(xSession.display, children[i], &name) && name && strcmp(name, title) == 0) found = children[i];
    if (name) XFree(name);
    if (!found) found = FindTitled(children[i], title);
  }
  if (children) XFree(children);
  return found;
}

XWindowId FindWindowTitled(const char* title) { return FindTitled(DefaultRootWindow(xSession.display), title); }

// A window manager places a new window after it is mapped: input aimed before that misses.
static bool WaitForStillWindow(Window window, int timeoutMs) {
  // This reading is only the start for comparison. Any change sets the count back to 0: a window
  // that moves after seven equal readings needs ten more.
  ClientArea last = GetClientArea(window);
  int still = 0;
  return WaitUntil([&] {
    ClientArea now = GetClientArea(window);
    bool same = now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height;
    last = now;
    still = same ? still + 1 : 0;
    return still >= 10;  // 100 ms without a change
  }, timeoutMs);
}

// outFd >= 0: standard output into that descriptor (reopened through /dev/fd in the child).
static bool Launch(const std::string* programText, ZunoRun* run, int timeoutMs, int outFd = -1,
                   const std::vector<std::string>& arguments = {}, bool errorsToo = false) {
  // The paths are filled in before anything can fail, so StopZuno can clean up after a failed
  // start. The program is written before the spawn, for zuno to find when it starts; with no
  // programText there is no file at the default path.
  run->dataHome = MakeTempFolder("zuno-data");
  mkdir((run->dataHome + "/zuno").c_str(), 0700);
  run->programPath = windowsHost ? WineProgramPath() : run->dataHome + "/zuno/kelp.s";
  run->logPath = run->dataHome + "/stdout.log";
  run->errorPath = run->dataHome + "/stderr.log";
  if (programText) std::ofstream(run->programPath, std::ios::binary) << *programText;
  if (!programText && windowsHost) unlink(run->programPath.c_str());  // the prefix's is shared
  std::string outPath = run->logPath;
  if (outFd >= 0) {
    outPath = "/dev/fd/";
    outPath += std::to_string(outFd);
  }
  std::vector<std::string> argv{ZunoBinary()};
  if (windowsHost) argv.insert(argv.begin(), "wine");
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // With errorsToo both streams go to the same place, the log or the caller's pipe.
  run->pid = Spawn(argv, {"DISPLAY=" + DisplayName(), "XDG_DATA_HOME=" + run->dataHome},
                   outPath, errorsToo ? outPath : run->errorPath);
  // Launch takes over the caller's descriptor and closes it once the child has its copy; otherwise
  // the reader would never see the pipe end when zuno does.
  if (outFd >= 0) close(outFd);
  bool shown = WaitUntil([&] { return (run->window = FindWindowOf(DefaultRootWindow(xSession.display), run->pid)) != 0; },
                         timeoutMs);
  // With a pipe there is no log file to look into, so only the window is waited for. Each wait has
  // the full timeout to itself: with 10000 ms a start can take nearly 30 s before it fails.
  bool loaded = outFd >= 0 || WaitForLog(*run, "size = ", timeoutMs);
  return shown && loaded && WaitForStillWindow(run->window, timeoutMs);
}

// For runs that are expected to end by themselves: no window is waited for and standard output is
// dropped. The result is the exit code, or -1 after a timeout or a death by signal.
int RunZunoToEnd(const std::vector<std::string>& environment, std::string* errors, int timeoutMs,
                 const std::vector<std::string>& arguments) {
  ZunoRun run;
  run.dataHome = MakeTempFolder("zuno-data");
  std::vector<std::string> changes{"XDG_DATA_HOME=" + run.dataHome};
  // The caller's changes come after the harness's own, so an XDG_DATA_HOME among them wins.
  changes.insert(changes.end(), environment.begin(), environment.end());
  std::vector<std::string> argv{ZunoBinary()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  run.pid = Spawn(argv, changes, "", run.dataHome + "/stderr.log");
  int status = WaitForExit(&run, timeoutMs);
  *errors = ReadFile(run.dataHome + "/stderr.log");
  // Comes after the errors are read, because it removes the folder they are in. It also kills a
  // zuno that outlasted the timeout.
  StopZuno(&run);
  return status;
}

bool StartZuno(const std::string& programText, ZunoRun* run, int timeoutMs) {
  return Launch(&programText, run, timeoutMs);
}

bool StartZunoIntoPipe(const std::string& programText, int pipeWriteFd, ZunoRun* run, int timeoutMs,
                       bool errorsToo) {
  return Launch(&programText, run, timeoutMs, pipeWriteFd, {}, errorsToo);
}

bool StartZunoWithExample(ZunoRun* run, int timeoutMs) { return Launch(nullptr, run, timeoutMs); }

bool StartZunoOnFile(const std::string& file, ZunoRun* run, int timeoutMs) {
  bool started = Launch(nullptr, run, timeoutMs, -1, {file});
  // Launch has pointed programPath at kelp.s; from here on WriteProgram saves to the file that
  // zuno was given.
  run->programPath = file;
  return started;
}

bool StartZunoWithArguments(const std::string& programText, const std::vector<std::string>& arguments,
                            ZunoRun* run, int timeoutMs) {
  return Launch(&programText, run, timeoutMs, -1, arguments);
}

// The offset in /proc/<pid>/mem is the address in the process. A short read, as at the edge of
// mapped memory, counts as failure. Zuno keeps running meanwhile, so values it is writing may be
// caught halfway through a change.
bool ReadZunoMemory(const ZunoRun& run, uint64_t address, void* bytes, size_t size) {
  int fd = open(("/proc/" + std::to_string(run.pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = pread(fd, bytes, size, (off_t)address);
  close(fd);
  return n == (ssize_t)size;
}

// Wine shows the Unix root as drive Z, so "/tmp/a.s" becomes "Z:/tmp/a.s".
std::string HostPath(const std::string& path) { return windowsHost ? "Z:" + path : path; }

void WriteProgram(const ZunoRun& run, const std::string& programText) {
  // The stream is a temporary, closed at the end of the statement, so the text is in the file when
  // the function returns. Binary mode keeps the line ends as given.
  std::ofstream(run.programPath, std::ios::binary | std::ios::trunc) << programText;
}

std::string ReadLog(const ZunoRun& run) { return ReadFile(run.logPath); }

// Searches the whole log since the start of the run: a text that an earlier save already logged is
// found at once. It matches parts of numbers too, so "size = 6" is also found in "size = 64".
bool WaitForLog(const ZunoRun& run, const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return ReadLog(run).find(text) != std::string::npos; }, timeoutMs);
}

int WaitForExit(ZunoRun* run, int timeoutMs) {
  int status = 0;
  bool ended = WaitUntil([&] { return waitpid(run->pid, &status, WNOHANG) == run->pid; }, timeoutMs);
  if (!ended) return -1;
  // The child has been reaped and its number may be given to another process, so the pid is
  // cleared and StopZuno will not signal it. After a timeout the pid stays, which tells the two
  // cases of -1 apart.
  run->pid = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StopZuno(ZunoRun* run) {
  // Kill waits until the process is gone, so zuno itself writes nothing more into the folder while
  // it is removed.
  Kill(&run->pid);
  RemoveTree(run->dataHome);
  run->dataHome.clear();
}

ClientArea GetClientArea(Window window) {
  Display* d = xSession.display;
  XWindowAttributes attributes{};
  XGetWindowAttributes(d, window, &attributes);
  int x = 0, y = 0;
  Window child;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame. A client area at (1, 20) in a frame at (100, 50) is at (101, 70) on the screen. If the
  // requests fail, the zeros set above stay.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// XSync only makes sure that the server has the request. A window manager may get to decide on it
// first, so the new size can come later: wait with WaitForClientSize.
void MoveResizeWindow(Window window, int x, int y, int width, int height) {
  XMoveResizeWindow(xSession.display, window, x, y, unsigned(width), unsigned(height));
  XSync(xSession.display, False);
}

bool WaitForClientSize(Window window, int width, int height, int timeoutMs) {
  return WaitUntil([&] {
    ClientArea area = GetClientArea(window);
    return area.width == width && area.height == height;
  }, timeoutMs);
}

// The server cuts the connection of the client that made the window; the process gets no signal
// and has to deal with the loss itself.
void KillClientOf(Window window) {
  XKillClient(xSession.display, window);
  XSync(xSession.display, False);
}

// The source's id was a real one but its window is destroyed before the message is sent, so
// whatever the receiver sends back to it fails with an X error on the receiver's side.
void DragOverFromAGoneWindow(Window window) {
  Display* d = xSession.display;
  Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(d, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "XdndPosition", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(gone);  // the drag's source, which the answer goes to
  // The pointer's place on the root window: x in the upper 16 bits, y in the lower, here (10, 10).
  event.xclient.data.l[2] = (10 << 16) | 10;
  event.xclient.data.l[3] = CurrentTime;
  event.xclient.data.l[4] = long(XInternAtom(d, "XdndActionCopy", False));
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

// X lets one client destroy another's window. Unlike KillClientOf, this leaves the owner's
// connection open.
void DestroyWindowOfAnother(Window window) {
  XDestroyWindow(xSession.display, window);
  XSync(xSession.display, False);
}

// Asks as a window manager's close button does: the window stays until the program itself acts on
// the message.
void RequestClose(Window window) {
  Display* d = xSession.display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

// Goes straight to the server, not through the window manager. Given the root window, it takes the
// focus away from zuno.
void FocusWindow(Window window) {
  XSetInputFocus(xSession.display, window, RevertToParent, CurrentTime);
  XSync(xSession.display, False);
}

static Atom AtomNamed(const char* name) { return XInternAtom(xSession.display, name, False); }

// The request goes to the root window, where the window manager listens for it, so one must be
// running. The change comes some time after the return: poll IsMaximised.
void MaximiseWindow(XWindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = AtomNamed("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = long(AtomNamed("_NET_WM_STATE_MAXIMIZED_VERT"));
  event.xclient.data.l[2] = long(AtomNamed("_NET_WM_STATE_MAXIMIZED_HORZ"));
  XSendEvent(xSession.display, DefaultRootWindow(xSession.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(xSession.display, False);
}

// Both directions must be set: a window that is maximised only vertically counts 1 and gives
// false.
bool IsMaximised(XWindowId window) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(xSession.display, window, AtomNamed("_NET_WM_STATE"), 0, 32, False, XA_ATOM,
                     &type, &format, &count, &after, &data);
  int found = 0;
  for (unsigned long i = 0; data && i < count; i++) {
    Atom state = reinterpret_cast<Atom*>(data)[i];
    found += state == AtomNamed("_NET_WM_STATE_MAXIMIZED_VERT") ||
             state == AtomNamed("_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  if (data) XFree(data);
  return found == 2;
}

// Reads at most 1024 units of 4 bytes, so a longer text is cut at 4096 bytes. A property that is
// absent or not made of bytes gives an empty text.
std::string WindowTextProperty(XWindowId window, const char* name) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(xSession.display, window, AtomNamed(name), 0, 1024, False, AnyPropertyType,
                     &type, &format, &count, &after, &data);
  std::string text = data && format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
  if (data) XFree(data);
  return text;
}

XWindowId RootWindowId() { return DefaultRootWindow(xSession.display); }

// x and y count from the client area's corner, while XTest wants screen coordinates: (30, 20) in a
// client area at (101, 70) is (131, 90). The area is asked for anew each time, as the window may
// have moved.
void MovePointer(Window window, int x, int y) {
  ClientArea area = GetClientArea(window);
  XTestFakeMotionEvent(xSession.display, DefaultScreen(xSession.display), area.x + x, area.y + y, 0);
  XSync(xSession.display, False);
}

// The press goes to whatever lies under the pointer, so move there first. A button pressed here
// stays down until it is released.
void PressButton(unsigned button, bool down) {
  XTestFakeButtonEvent(xSession.display, button, down, 0);
  XSync(xSession.display, False);
}

void ClickButton(unsigned button) {
  PressButton(button, true);
  PressButton(button, false);
}

// What is sent is a key, not a character: a capital's keysym finds the same key as the small
// letter, and no Shift is added. The event goes to the window with the focus.
void PressKey(unsigned long keysym, bool down) {
  KeyCode code = XKeysymToKeycode(xSession.display, keysym);
  XTestFakeKeyEvent(xSession.display, code, down, 0);
  XSync(xSession.display, False);
}

void TapKey(unsigned long keysym) {
  PressKey(keysym, true);
  PressKey(keysym, false);
}

Picture ReadPicture(Window window) {
  Picture picture;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(xSession.display, window, &attributes)) return picture;
  // The server refuses this for a window that is not viewable or reaches beyond the screen. The
  // picture then stays empty, with width 0, which the comparisons report as "no picture".
  XImage* image = XGetImage(xSession.display, window, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = attributes.width, picture.height = attributes.height;
  picture.rgb.resize(size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; y++)
    for (int x = 0; x < picture.width; x++)
      picture.rgb[size_t(y) * picture.width + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return picture;
}

// The largest whole scale at which 128 x 72 fits, centred. For 700 x 400 both divisions give 5, so
// the view starts at (350 - 320, 200 - 180) = (30, 20). Below 128 x 72 the scale stays 1 and the
// start turns negative: 100 x 60 gives (-14, -6).
ExpectedLayout LayoutFor(int clientWidth, int clientHeight) {
  int scale = std::max(1, std::min(clientWidth / 128, clientHeight / 72));
  return {scale, clientWidth / 2 - 64 * scale, clientHeight / 2 - 36 * scale};
}

static uint32_t Rgb(uint8_t byte) { return PixelColours[byte] & 0xFFFFFF; }

static std::string Describe(int x, int y, uint32_t got, uint32_t want) {
  char text[128];
  snprintf(text, sizeof text, "pixel (%d, %d) is %06x, not %06x", x, y, got, want);
  return text;
}

static bool IsBandColour(uint32_t rgb) {
  return rgb == (NoticeInkColour & 0xFFFFFF) || rgb == (NoticeBackgroundColour & 0xFFFFFF);
}

// Takes the smallest rectangle around all pixels in the band's two colours. A single such pixel
// elsewhere in the picture would stretch it, so the picture under test must not use these colours.
bool FindNoticeBand(const Picture& picture, ShownBand* band) {
  int left = picture.width, top = picture.height, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; y++)
    for (int x = 0; x < picture.width; x++)
      if (IsBandColour(PixelAt(picture, x, y)))
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  if (right < 0) return false;
  *band = {left, top, right - left + 1, bottom - top + 1, 0, 0, 0};
  // The texel: the narrowest run of ink, for every glyph has strokes one texel wide.
  int narrowest = band->width;
  for (int y = top; y <= bottom; y++) {
    // Goes one column past the right edge, which counts as no ink, so that a run touching the edge
    // is closed and measured too.
    for (int x = left, run = 0; x <= right + 1; x++) {
      bool ink = x <= right && PixelAt(picture, x, y) == (NoticeInkColour & 0xFFFFFF);
      band->inkPixels += ink;
      if (ink) run++;
      else if (run) narrowest = std::min(narrowest, run), run = 0;
    }
  }
  band->texel = band->inkPixels ? narrowest : 0;
  // Turns the width back into characters: 242 pixels at 2 a texel are 121 texels, and (121 - 1) /
  // 6 gives 20.
  band->columns = band->texel ? (band->width / band->texel - 1) / 6 : 0;  // cells of 6 texels
  return true;
}

// As ComparePicture; inside `band` (when given) only the band's two colours.
static std::string CompareWithBand(const Picture& picture, const uint8_t* screen, const ShownBand* band) {
  if (picture.width == 0) return "no picture";
  ExpectedLayout l = LayoutFor(picture.width, picture.height);
  const uint32_t margin = 0x111111;
  for (int y = 0; y < picture.height; y++) {
    for (int x = 0; x < picture.width; x++) {
      uint32_t seen = PixelAt(picture, x, y);
      // Either band colour will do here, so the wording of a notice is not checked, only that
      // nothing of the picture shows through.
      if (band && x >= band->x && y >= band->y && x < band->x + band->width && y < band->y + band->height) {
        if (!IsBandColour(seen)) return Describe(x, y, seen, NoticeBackgroundColour & 0xFFFFFF) + " in the notice band";
        continue;
      }
      // inView is settled before any division, so negative offsets never index the screen. At 700
      // x 400, pixel (48, 42) has offsets 18 and 22: column 3, row 4, byte 4 * 128 + 3 = 515.
      int vx = x - l.viewX, vy = y - l.viewY;
      bool inView = vx >= 0 && vy >= 0 && vx < 128 * l.scale && vy < 72 * l.scale;
      uint32_t want = inView ? Rgb(screen[(vy / l.scale) * 128 + vx / l.scale]) : margin;
      if (seen != want) return Describe(x, y, seen, want);
    }
  }
  return "";
}

std::string ComparePicture(const Picture& picture, const uint8_t* screen) {
  return CompareWithBand(picture, screen, nullptr);
}

std::string ComparePictureWithBand(const Picture& picture, const uint8_t* screen) {
  if (picture.width == 0) return "no picture";
  ExpectedLayout l = LayoutFor(picture.width, picture.height);
  ShownBand band;
  if (!FindNoticeBand(picture, &band)) return "no notice band";
  if (band.inkPixels < 20) return "the notice band holds no text";
  // The band must end exactly at the view's bottom edge and stay between its sides; its height and
  // width are otherwise free.
  if (band.y + band.height != l.viewY + 72 * l.scale || band.x < l.viewX ||
      band.x + band.width > l.viewX + 128 * l.scale)
    return "the notice band is not at the bottom of the view";
  return CompareWithBand(picture, screen, &band);
}

// A status band at the bottom right corner of the view, one line high, of `characters` (0: any).
static std::string CheckStatusBand(const Picture& picture, int characters, ShownBand* band) {
  if (picture.width == 0) return "no picture";
  ExpectedLayout l = LayoutFor(picture.width, picture.height);
  if (!FindNoticeBand(picture, band)) return "no status band";
  if (band->inkPixels < 20) return "the status band holds no text";
  if (band->x + band->width != l.viewX + 128 * l.scale || band->y + band->height != l.viewY + 72 * l.scale)
    return "the status band is not at the bottom right of the view";
  // One line: 8 texel rows and one above and below; cells of 6 texels and one before the first.
  if (band->height != 10 * band->texel) return "the status band is not one line high";
  // At 2 pixels a texel, 9 characters need (6 * 9 + 1) * 2 = 110 pixels.
  if (characters && band->width != (6 * characters + 1) * band->texel)
    return "the status band is " + std::to_string(band->width / band->texel) + " texels wide, not " +
           std::to_string(6 * characters + 1);
  return "";
}

std::string ComparePictureWithStatus(const Picture& picture, const uint8_t* screen, int characters) {
  ShownBand band;
  std::string wrong = CheckStatusBand(picture, characters, &band);
  return wrong.empty() ? CompareWithBand(picture, screen, &band) : wrong;
}

// Looks at the band alone and not at the picture around it, so it also serves while the picture is
// changing.
bool StatusBandShown(const Picture& picture, int characters) {
  ShownBand band;
  return CheckStatusBand(picture, characters, &band).empty();
}

std::string WaitForPictureWithStatus(Window window, const uint8_t* screen, int characters, int timeoutMs) {
  std::string mismatch;
  // Each try reads a new picture, and the assignment keeps the latest difference, so after a
  // timeout the caller learns what was still wrong at the end.
  WaitUntil([&] { return (mismatch = ComparePictureWithStatus(ReadPicture(window), screen, characters)).empty(); },
            timeoutMs);
  return mismatch;
}

int ScreenByteAt(const Picture& picture, int x, int y) {
  ExpectedLayout l = LayoutFor(picture.width, picture.height);
  // Aims at the middle of the scaled pixel: at 700 x 400, Screen pixel (2, 0) is read at (30 + 10
  // + 2, 20 + 0 + 2) = (42, 22).
  int px = l.viewX + x * l.scale + l.scale / 2, py = l.viewY + y * l.scale + l.scale / 2;
  if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return -1;
  uint32_t rgb = PixelAt(picture, px, py);
  // Goes back from colour to byte; if two bytes shared a colour the lower would be returned. A
  // colour that no byte has, such as one of a band, gives -1, as does an empty picture.
  for (int p = 0; p < 256; p++)
    if (Rgb(uint8_t(p)) == rgb) return p;
  return -1;
}

std::string WaitForPictureWithBand(Window window, const uint8_t* screen, int timeoutMs) {
  std::string mismatch;
  WaitUntil([&] { return (mismatch = ComparePictureWithBand(ReadPicture(window), screen)).empty(); },
            timeoutMs);
  return mismatch;
}

// An empty result means that the picture matched within the time; otherwise it is the first
// differing pixel of the last try.
std::string WaitForPicture(Window window, const uint8_t* screen, int timeoutMs) {
  std::string mismatch;
  WaitUntil([&] { return (mismatch = ComparePicture(ReadPicture(window), screen)).empty(); },
            timeoutMs);
  return mismatch;
}
