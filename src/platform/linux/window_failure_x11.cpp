// Why no window could be made, for the line before the fatal message. SDL's own error says little
// here: without a display it ends in a driver that shows nothing, and a driver that did not start
// leaves "Video subsystem has not been initialized".
#include <SDL.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/window_setup_x11.h"
#include "platform/log_queue.h"
#include "platform/sdl/window_sdl.h"

// An unset variable and one set to nothing both come back as an empty string, so callers need only
// test empty().
static std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Leaves the descriptor open and in non-blocking mode whatever the outcome; the caller closes it.
static bool Connects(int fd, const sockaddr* address, socklen_t size) {
  // Non-blocking, with a deadline: an unreachable host must not keep the message back for minutes.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  if (connect(fd, address, size) == 0) return true;
  // EINPROGRESS means the attempt is under way; any other error is a final refusal.
  if (errno != EINPROGRESS) return false;
  pollfd wait{fd, POLLOUT, 0};
  int error = 0;
  socklen_t length = sizeof error;
  // The socket turns writable when the attempt ends, whether it succeeded or failed, so SO_ERROR
  // must be read for the outcome. The limit is 2000 ms per call, hence per address tried.
  return poll(&wait, 1, 2000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
         error == 0;
}

// Xlib's local socket: the abstract name first, then the file, as libxcb tries them.
static bool LocalXServerAnswers(const std::string& number) {
  std::string path = "/tmp/.X11-unix/X" + number;
  for (int abstract = 1; abstract >= 0; abstract--) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // In the abstract round the copy starts at byte 1: the zero left in byte 0 marks the name as
    // abstract.
    std::memcpy(address.sun_path + abstract, path.c_str(), path.size());
    // The exact length matters, as every byte counted belongs to an abstract name, trailing zeros
    // included. For display 0 the path has 17 characters, which gives 2 + 1 + 17 = 20 for the
    // abstract name and 19 for the file.
    socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + abstract + path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answers = fd >= 0 && Connects(fd, reinterpret_cast<sockaddr*>(&address), size);
    if (fd >= 0) close(fd);
    if (answers) return true;
  }
  return false;
}

static bool RemoteXServerAnswers(const std::string& host, const std::string& number) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  // X servers listen on TCP port 6000 plus the display number: display 10 is port 6010.
  std::string port = std::to_string(6000 + std::atoi(number.c_str()));
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  bool answers = false;
  // A host may resolve to several addresses, and the first that accepts settles it.
  for (addrinfo* a = found; a && !answers; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    answers = fd >= 0 && Connects(fd, a->ai_addr, a->ai_addrlen);
    if (fd >= 0) close(fd);
  }
  freeaddrinfo(found);
  return answers;
}

// DISPLAY is [protocol/][host]:number[.screen]; no host, or "unix", is the local socket.
static std::string X11DisplayReason() {
  std::string display = Environment("DISPLAY");
  if (display.empty())
    return Environment("WAYLAND_DISPLAY").empty()
               ? "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"
               : "no display: DISPLAY is not set, and SDL could not use WAYLAND_DISPLAY=" +
                     Environment("WAYLAND_DISPLAY");
  // The last colon is the separator, so a host that contains colons itself stays whole.
  // "tcp/box:10.0" gives host "tcp/box", then "box", and number "10.0", then "10".
  size_t colon = display.rfind(':');
  std::string host = colon == std::string::npos ? "" : display.substr(0, colon);
  if (size_t slash = host.find('/'); slash != std::string::npos) host = host.substr(slash + 1);
  std::string number = colon == std::string::npos ? "" : display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  // A DISPLAY without a colon ends here too, its number having been left empty.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    return "no display: DISPLAY=" + display + " is not an X display name";
  bool local = host.empty() || host == "unix";
  // Only a socket connection is tried, without the X handshake. A server that answers is therefore
  // taken, by elimination, to have turned SDL away.
  if (!(local ? LocalXServerAnswers(number) : RemoteXServerAnswers(host, number)))
    return "no display: no X server answers at DISPLAY=" + display;
  return "the display refused: the X server at DISPLAY=" + display + " refused the connection";
}

// Compares whole entries of a comma-separated list, ignoring case. With "wayland,x11" the entries
// start at 0 and 8; the last one sets start to 12, past the size of 11, which ends the loop.
static bool NamesDriver(const std::string& list, const char* driver) {
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return true;
    start = end + 1;
  }
  return false;
}

static std::string DriverReason() {
  // SDL_GetHint also sees the environment variable SDL_VIDEODRIVER, so a driver chosen either way
  // is found.
  std::string wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER) ? SDL_GetHint(SDL_HINT_VIDEODRIVER) : "";
  if (wanted.empty()) {
    std::string wayland = Environment("WAYLAND_DISPLAY");
    // With DISPLAY unset, X11DisplayReason already mentions WAYLAND_DISPLAY; the addition is for
    // when both are set.
    bool both = !wayland.empty() && !Environment("DISPLAY").empty();
    return X11DisplayReason() + (both ? "; nor could SDL use WAYLAND_DISPLAY=" + wayland : "");
  }
  std::string known;
  bool namesKnown = false;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    known += (i ? ", " : "") + std::string(SDL_GetVideoDriver(i));
    // One known name in the wanted list is enough to rule out the "no such video driver" reason.
    namesKnown = namesKnown || NamesDriver(wanted, SDL_GetVideoDriver(i));
  }
  std::string reason = "SDL_VIDEODRIVER=" + wanted + ": ";
  if (!namesKnown) return reason + "SDL has no such video driver (it has " + known + ")";
  reason += "the SDL video driver did not start";
  if (NamesDriver(wanted, "x11")) reason += " (" + X11DisplayReason() + ")";
  return reason;
}

// Whether the process has (nearly) no file descriptor left: a connection to the display, the
// renderer's driver and its files each need some, and without them every other reason misleads.
static bool OutOfFileDescriptors(rlim_t* limit) {
  int spare[4];
  int taken = 0;
  bool out = false;
  for (; taken < 4; ++taken) {
    // Duplicating standard error takes a real descriptor without opening anything. If only two are
    // free, the third attempt fails, and the two taken are closed again below.
    spare[taken] = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (spare[taken] < 0) {
      // EMFILE alone means the process's own limit; a failure for another reason, such as a closed
      // standard error, does not count.
      out = errno == EMFILE;
      break;
    }
  }
  for (int i = 0; i < taken; ++i) close(spare[i]);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  *limit = files.rlim_cur;
  return out;
}

// The first cause that holds is reported, so the order matters: SDL's own error text is used only
// once descriptors, X errors and a missing driver are ruled out. This only prints the reason;
// ending the process is left to the caller.
void ReportWindowFailure() {
  std::string reason;
  const char* driver = SDL_GetCurrentVideoDriver();
  rlim_t limit = 0;
  std::string refused;
  if (OutOfFileDescriptors(&limit))
    reason = "the process is out of file descriptors (its limit, ulimit -n, is " + std::to_string(limit) +
             "): no connection to the display could be made";
  else if (XErrorInWindowSetup(&refused))
    reason = "the X server refused a request while the window was set up: " + refused;
  else if (NoVisibleVideoDriver())
    reason = DriverReason();
  else if (!mainWindow)
    reason = std::string("SDL's video driver '") + driver + "' could not create the window: " + SDL_GetError();
  else
    reason = std::string("SDL's video driver '") + driver + "' could make no renderer for the window: " +
             SDL_GetError();
  ErrorPrint("zuno: %s\n", reason.c_str());
}
