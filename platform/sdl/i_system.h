// The program's dealings with the system: its command line, the display, the window's outer size
// and the signals that end it.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "game/state/host.h"

namespace graviks::platform {

// Handles the command line (the arguments after the program's name). Returns the exit status
// when the program should stop here: after --version or --help (0), or a bad argument (2, with
// the usage on err). Nothing when the game should start.
std::optional<int> handleArguments(const Edition& edition, std::span<const char* const> args,
                                   std::ostream& out, std::ostream& err);

// Why SDL's video has no display to open the game window on, or nothing when it has one. Call it
// after SDL_Init. With no display SDL quietly picks a driver that shows nothing; a driver the
// user named in SDL_VIDEODRIVER is taken as meant.
std::optional<std::string> missingDisplay();

// The window's outer size in twips: its client area and the frame the window manager gives it,
// in game pixels at the scale.
OuterSize outerSizeOf(SDL_Window* window, int scale);

// The desktop's scale for the window (see platform/scale.h): under X11 from GDK_SCALE or the
// Xft.dpi resource. 1 elsewhere: a Wayland compositor scales windows itself.
int desktopScaleOf(SDL_Window* window);

// The file descriptor on which input from the display arrives (X11 or Wayland), or nothing when
// the video driver has none to give.
std::optional<int> displayDescriptor(SDL_Window* window);

// The window's class (X11's WM_CLASS) and app id (Wayland) become the program's name, whatever
// its file is called, so that a desktop groups the window under the desktop entry whose
// StartupWMClass names it. A class the user gives SDL in its environment variables stays. Call it
// before SDL_Init, which reads them.
void nameWindowClass(const Edition& edition);

// From now on the window's events include SDL_SYSWMEVENT messages that fullyCovered() reads:
// on X11 the window then hears when it becomes wholly covered or uncovered. Elsewhere it never
// counts as covered.
void watchCovering(SDL_Window* window);

// Whether a message of the window system says the window is now wholly covered (true) or seen
// again at least in part (false); nothing for any other message.
std::optional<bool> fullyCovered(const SDL_SysWMmsg& msg);

// The signals that end the program (SIGTERM, SIGINT, SIGHUP), taken as input of the event loop
// rather than at any moment: blocked in every thread and read from a file descriptor. Create it
// before any thread starts, so that every thread inherits the block. std::system_error on failure.
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  int descriptor() const { return fd_; }
  // The signal that has come, if one has.
  std::optional<int> take();
  // Ends the process as signal s would have ended it with its default action.
  [[noreturn]] static void endBy(int s);

 private:
  int fd_;
};

}  // namespace graviks::platform
