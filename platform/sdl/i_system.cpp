/*
 * Connects the program to the system: command-line options, the display, the window and the end
 * signals. Each option prints its text and returns an exit status. SDL's chosen video driver and
 * DISPLAY explain a missing display. Window-system handles from SDL_GetWindowWMInfo give the
 * window's frame, desktop scale, input descriptor and covering events. End signals are blocked,
 * read from a signalfd, and re-raised for just the one signal that ends the process. The
 * window-class variables must be set before SDL_Init and missingDisplay called after it.
 */
#include "platform/sdl/i_system.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>

#include "game/state/form.h"
#include "platform/scale.h"
#include "platform/sdl/i_scores.h"

namespace graviks::platform {
namespace {

void printUsage(const Edition& edition, std::ostream& out) {
  out << "Usage: " << edition.program << " [--help | --version | --scores]\n"
      << "Starts the game in a window. Move the mouse to aim; "
      << (edition.fireButton == MouseButton::kLeft
              ? "the left button fires, the right button flies the ship."
              : "the right button fires, the left button flies the ship.")
      << '\n'
      << "When a game ends its score goes into the table of the ten best games, kept in\n"
      << "$XDG_DATA_HOME/graviks (~/.local/share/graviks by default); --scores prints it.\n";
}

// The exit status once an option has printed what it prints: 3 when it could not be written.
int written(const Edition& edition, std::ostream& out, std::ostream& err) {
  // The stream tests false once any earlier write or this flush failed, so a failure anywhere in
  // the option's output gives status 3.
  if (out.flush()) return 0;
  err << edition.program << ": cannot write to standard output\n";
  return 3;
}

}  // namespace

std::optional<int> handleArguments(const Edition& edition, std::span<const char* const> args,
                                   std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  const std::string_view arg = args.front();
  if (args.size() == 1 && arg == "--version") {
    out << edition.productName << '\n'
        << "Version " << edition.version << '\n'
        << "File version " << edition.fileVersion << '\n'
        << edition.description << '\n';
    if (!edition.comment.empty()) out << edition.comment << '\n';
    return written(edition, out, err);
  }
  if (args.size() == 1 && arg == "--help") {
    printUsage(edition, out);
    return written(edition, out, err);
  }
  if (args.size() == 1 && arg == "--scores") {
    printBestScores(edition, out, err);
    return written(edition, out, err);
  }
  // Also reached for a known option followed by more arguments, since each match needs args.size()
  // == 1.
  err << edition.program << ": unexpected argument '" << arg << "'\n";
  printUsage(edition, err);
  return 2;
}

std::optional<std::string> missingDisplay() {
  const char* name = SDL_GetCurrentVideoDriver();
  const std::string_view driver = name != nullptr ? name : "";
  // A null driver name, as before SDL's video starts, compares as empty and so reports no missing
  // display.
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr || (driver != "offscreen" && driver != "dummy")) {
    return std::nullopt;
  }
  const char* display = SDL_getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "no display (DISPLAY is not set)";
  return "no display (cannot reach the X server of DISPLAY=" + std::string(display) + ")";
}

void nameWindowClass(const Edition& edition) {
  const std::string program(edition.program);
  for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
    // The 0 keeps a value already in the environment, so a class the user set wins; program is
    // copied because a string_view need not end in a null.
    setenv(variable, program.c_str(), 0);
  }
}

OuterSize outerSizeOf(SDL_Window* window, int scale) {
  int width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowSize(window, &width, &height);
  // Fails under no window manager, which draws no frame: the sides stay 0.
  SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
  // For a 640x480 client area with a 30-pixel title bar and 1-pixel sides, outerSizeAt gets 642 by
  // 511.
  return outerSizeAt(width + left + right, height + top + bottom, scale);
}

int desktopScaleOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads info.version to know the structure's layout, so it must be filled
  // first.
  SDL_VERSION(&info.version);
  // A failed query gives 1 too.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 1;
  std::optional<std::string> dpi;
  // Xlib read the resources when SDL opened the display.
  if (const char* resources = XResourceManagerString(info.info.x11.display)) {
    XrmInitialize();
    const XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
      // Copied out because value.addr points into the database destroyed just below.
      dpi = value.addr;
    }
    XrmDestroyDatabase(database);
  }
  const char* gdkScale = SDL_getenv("GDK_SCALE");
  // An unset GDK_SCALE passes as nothing, not as an empty string; desktopScale weighs the two
  // texts.
  return desktopScale(gdkScale ? std::optional<std::string_view>(gdkScale) : std::nullopt, dpi);
}

std::optional<int> displayDescriptor(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return std::nullopt;
  switch (info.subsystem) {
    case SDL_SYSWM_X11:
      // ConnectionNumber is the X connection's socket, so the event loop can poll it as it polls
      // the Wayland one.
      return ConnectionNumber(info.info.x11.display);
    case SDL_SYSWM_WAYLAND:
      return wl_display_get_fd(info.info.wl.display);
    default:
      return std::nullopt;
  }
}

void watchCovering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  // A failed attribute read leaves SDL's mask as it is rather than replacing it with
  // VisibilityChangeMask alone.
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return;
  // Added to what SDL listens for, which leaves covering out.
  XSelectInput(display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
  // SDL drops SDL_SYSWMEVENT by default; enabling it lets VisibilityNotify reach fullyCovered.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<bool> fullyCovered(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != VisibilityNotify) {
    return std::nullopt;
  }
  // Partly obscured and unobscured both give false.
  return msg.msg.x11.event.xvisibility.state == VisibilityFullyObscured;
}

namespace {

sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
  return set;
}

}  // namespace

EndSignals::EndSignals() {
  const sigset_t set = endSignalSet();
  // pthread_sigmask returns its error instead of setting errno, so that code is thrown.
  if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
    throw std::system_error(error, std::generic_category(), "blocking the signals");
  }
  // The signals must already be blocked or their default action would end the process first.
  // Non-blocking so take() gives nothing instead of waiting; close-on-exec keeps it from child
  // programs.
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "a signal descriptor");
}

EndSignals::~EndSignals() {
  close(fd_);
}

std::optional<int> EndSignals::take() {
  signalfd_siginfo info{};
  // A short read, or EAGAIN when no signal is queued, gives nothing.
  if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return std::nullopt;
  return static_cast<int>(info.ssi_signo);
}

void EndSignals::endBy(int s) {
  // Restored first so the raised signal ends the process rather than reaching a handler.
  std::signal(s, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, s);
  // The signal, raised again with its default action, ends the process here.
  raise(s);
  // While the signal is still blocked, raise only leaves it pending; unblocking just this one
  // delivers it.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  // A fallback should the process survive; 128 + s is the status shells report for signal s, e.g.
  // 143 for SIGTERM (15).
  std::_Exit(128 + s);
}

}  // namespace graviks::platform
