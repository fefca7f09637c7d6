// Drives the real zuno binary under its own Xvfb: start the server (and openbox where a window
// manager is needed), start zuno with a program, find its window, move, click, type, read the
// picture back, close. Every wait has a timeout and reports failure instead of hanging.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_text.h"
#include "temp_folder.h"

// No Xlib here, so that users may also include the guest map (Xlib has its own `Screen`).
struct _XDisplay;
using XWindowId = unsigned long;  // an X Window

// ---- the X server
struct XSession {
  pid_t xvfb = 0;
  pid_t windowManager = 0;
  int displayNumber = -1;
  _XDisplay* display = nullptr;
  int width = 0, height = 0;
  std::string folder;  // temporary folder of this session (window manager config)
};
extern XSession xSession;

// One more Xvfb -noreset of width x height on a free display number, with `extraArguments`;
// displayNumber is -1 when it did not start. Nothing connects to it.
struct XServer {
  pid_t pid = 0;
  int displayNumber = -1;
};
XServer StartXvfb(int width, int height, const std::vector<std::string>& extraArguments,
                  const std::string& logPath);
void StopXvfb(XServer* server);

// Starts Xvfb -noreset on a free display number (it picks one itself, -displayfd) and connects.
bool StartXServer(int width = 1280, int height = 800);
// ":N" of the server that StartXServer started.
std::string DisplayName();
// Starts openbox (with no key bindings of its own) and waits until it manages the screen.
bool StartWindowManager();
void StopXServer();

// ---- zuno.exe under Wine instead of zuno: the X server, Wine prefix and wineserver that
// tests/windows/run_under_wine.sh started (DISPLAY, ZUNO_WINE_ROAMING) and ZUNO_EXE. Connects to
// that server; from then on StartZuno runs `wine ZUNO_EXE` with its program file in the prefix's
// roaming folder. False when those are not given.
bool UseWindowsHost();
extern bool windowsHost;

// ---- zuno
struct ZunoRun {
  pid_t pid = 0;
  std::string dataHome;     // XDG_DATA_HOME of this run
  std::string programPath;  // dataHome/zuno/kelp.s
  std::string logPath;      // its standard output
  std::string errorPath;    // its standard error
  XWindowId window = 0;
};

// The zuno binary, set by the build (or by ZUNO_TEST_BINARY in the environment).
std::string ZunoBinary();

// The viewable window titled "ZUNO" of process `pid`; 0 when there is none.
XWindowId FindZunoWindow(pid_t pid);
// Any window with this title (a message box's), whoever made it; 0 when there is none.
XWindowId FindWindowTitled(const char* title);

// Writes the program into a fresh XDG_DATA_HOME, starts zuno on the session's display and waits
// until its window is viewable and the first load is logged.
bool StartZuno(const std::string& programText, ZunoRun* run, int timeoutMs = 10000);
// The same with no kelp.s yet, so that zuno writes and loads its example program.
bool StartZunoWithExample(ZunoRun* run, int timeoutMs = 10000);
// StartZuno with standard output into `pipeWriteFd` (a pipe, as `zuno | head` runs it, or a
// terminal) instead of the log file, and standard error too with `errorsToo` (as `2>&1`);
// waits for the window only, and closes `pipeWriteFd` in this process.
bool StartZunoIntoPipe(const std::string& programText, int pipeWriteFd, ZunoRun* run,
                       int timeoutMs = 10000, bool errorsToo = false);
// StartZuno with command-line arguments for zuno.
bool StartZunoWithArguments(const std::string& programText, const std::vector<std::string>& arguments,
                            ZunoRun* run, int timeoutMs = 10000);
// zuno FILE: starts zuno on the program file at `file` (which the test has written), in a fresh
// XDG_DATA_HOME where no kelp.s is made; programPath is then `file`.
bool StartZunoOnFile(const std::string& file, ZunoRun* run, int timeoutMs = 10000);
// Runs zuno in a fresh XDG_DATA_HOME with `environment` applied to ours ("NAME=value" sets,
// "NAME" removes) and `arguments` until it ends: its exit code (-1 when it did not end within the
// timeout, and it is then killed) and its standard error.
int RunZunoToEnd(const std::vector<std::string>& environment, std::string* errors, int timeoutMs,
                 const std::vector<std::string>& arguments = {});
// The bytes at `address` in the process of `run` (zuno, or the Wine process that runs zuno.exe:
// guest memory lies at the same address in both).
bool ReadZunoMemory(const ZunoRun& run, uint64_t address, void* bytes, size_t size);
// A path of this machine as the zuno under test names it (under Wine, on drive Z:).
std::string HostPath(const std::string& path);
// Rewrites kelp.s in place, as an editor saving the file does.
void WriteProgram(const ZunoRun& run, const std::string& programText);
std::string ReadLog(const ZunoRun& run);
bool WaitForLog(const ZunoRun& run, const std::string& text, int timeoutMs);
// Exit code, or -1 when zuno has not ended within the timeout (or died of a signal).
int WaitForExit(ZunoRun* run, int timeoutMs);
void StopZuno(ZunoRun* run);

// ---- the window
struct ClientArea {
  int x, y, width, height;  // in root coordinates
};
inline bool SamePlace(const ClientArea& a, const ClientArea& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
ClientArea GetClientArea(XWindowId window);
void MoveResizeWindow(XWindowId window, int x, int y, int width, int height);
// Polls until `done` holds; false on timeout.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
bool WaitForClientSize(XWindowId window, int width, int height, int timeoutMs);
// The close request a window manager sends: WM_PROTOCOLS with WM_DELETE_WINDOW.
void RequestClose(XWindowId window);
void FocusWindow(XWindowId window);
// Closes the connection of the client that owns `window`, as xkill and xdotool windowkill do.
void KillClientOf(XWindowId window);
// Destroys `window` from the test's own connection, as any X client may.
void DestroyWindowOfAnother(XWindowId window);
// Tells `window` that a drag moves over it from a window that is gone already: the answer (the
// drag's status) is a request the X server refuses.
void DragOverFromAGoneWindow(XWindowId window);
// Maximises through the window manager (_NET_WM_STATE), as the title bar's button does.
void MaximiseWindow(XWindowId window);
bool IsMaximised(XWindowId window);
// A text property of the window (UTF8_STRING or STRING), empty when it has none.
std::string WindowTextProperty(XWindowId window, const char* name);
XWindowId RootWindowId();

// ---- input (XTest, as a user would give it)
void MovePointer(XWindowId window, int x, int y);  // client coordinates
void PressButton(unsigned button, bool down);   // 1 left, 2 middle, 3 right, 4/5 wheel
void ClickButton(unsigned button);
void PressKey(unsigned long keysym, bool down);
void TapKey(unsigned long keysym);

// ---- the picture
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, rows top to bottom
};
inline uint32_t PixelAt(const Picture& p, int x, int y) { return p.rgb[size_t(y) * p.width + x]; }
Picture ReadPicture(XWindowId window);

// Where the view must stand for a client size: the largest whole scale that fits, centred.
struct ExpectedLayout {
  int scale, viewX, viewY;
};
ExpectedLayout LayoutFor(int clientWidth, int clientHeight);

// Every pixel checked: inside the view the colour of screen[(X div scale) + 128 (Y div scale)],
// outside it the margin grey. Empty when it matches, else what is wrong where.
std::string ComparePicture(const Picture& picture, const uint8_t* screen);
// The pixel byte shown at Screen pixel (x, y), read from the centre of its block; -1 when the
// colour is none of the 256.
int ScreenByteAt(const Picture& picture, int x, int y);
// Waits until the window's picture matches `screen`; on timeout the last mismatch.
std::string WaitForPicture(XWindowId window, const uint8_t* screen, int timeoutMs);
// The notice band as the window shows it, found by its colours (no pixel byte makes them): its
// rectangle in window pixels, its texel (the narrowest run of ink) and the columns that fit.
struct ShownBand {
  int x, y, width, height;
  int texel, columns;
  int inkPixels;
};
bool FindNoticeBand(const Picture& picture, ShownBand* band);
// The same with a notice band at the bottom of the view, in its two colours, with text; the
// rest of the picture as `screen`.
std::string ComparePictureWithBand(const Picture& picture, const uint8_t* screen);
std::string WaitForPictureWithBand(XWindowId window, const uint8_t* screen, int timeoutMs);
// The same with the host's short status instead (REC, saved NAME): one line of `characters` in a
// band as narrow as its text at the bottom right of the view.
std::string ComparePictureWithStatus(const Picture& picture, const uint8_t* screen, int characters);
std::string WaitForPictureWithStatus(XWindowId window, const uint8_t* screen, int characters, int timeoutMs);
// Whether the bottom right of the view holds such a band of `characters` (0: of any length),
// whatever the picture beside it.
bool StatusBandShown(const Picture& picture, int characters);
