// SPDX-License-Identifier: MIT
#include "platform/sdl/i_display.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace graviks::platform {
namespace {

// Xlib's own handler prints its message and exits; the program's exit handler says its own.
int quietIoError(Display*) {
  return 0;
}

// The closure given to XSetIOErrorExitHandler is the DisplayLoss. Its displayLost() never returns,
// so Xlib never resumes.
void lostX(Display*, void* loss) {
  static_cast<DisplayLoss*>(loss)->displayLost();
}

// libwayland's words while a WaylandWordsHeld lives; only start-up, on the main thread, uses it.
std::string heldWaylandWords;

void holdWaylandWords(const char* format, va_list args) {
  char line[512];
  // vsnprintf truncates a message longer than the buffer.
  std::vsnprintf(line, sizeof line, format, args);
  std::string_view said(line);
  while (!said.empty() && (said.back() == '\n' || said.back() == '.')) said.remove_suffix(1);
  if (said.empty()) return;
  if (!heldWaylandWords.empty()) heldWaylandWords += "; ";
  heldWaylandWords += said;
}

// libwayland's own default.
void printWaylandWords(const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
}

}  // namespace

std::optional<std::string> missingDisplay() {
  const char* name = SDL_GetCurrentVideoDriver();
  const std::string_view driver = name != nullptr ? name : "";
  // Reports only when the user named no driver and SDL fell back to a driver that shows nothing.
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr || (driver != "offscreen" && driver != "dummy")) {
    return std::nullopt;
  }
  const char* display = SDL_getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "no display (DISPLAY is not set)";
  return "no display (cannot reach the X server of DISPLAY=" + std::string(display) + ")";
}

WaylandWordsHeld::WaylandWordsHeld() {
  // Each holder starts with no words.
  heldWaylandWords.clear();
  wl_log_set_handler_client(holdWaylandWords);
}

WaylandWordsHeld::~WaylandWordsHeld() {
  wl_log_set_handler_client(printWaylandWords);
}

std::string WaylandWordsHeld::words() const {
  return heldWaylandWords;
}

std::optional<int> displayDescriptor(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return std::nullopt;
  switch (info.subsystem) {
    case SDL_SYSWM_X11:
      // Xlib's connection socket; for Wayland, libwayland's connection descriptor.
      return ConnectionNumber(info.info.x11.display);
    case SDL_SYSWM_WAYLAND:
      return wl_display_get_fd(info.info.wl.display);
    default:
      return std::nullopt;
  }
}

void onDisplayLoss(SDL_Window* window, DisplayLoss& loss) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  // XSetIOErrorHandler is process-wide. The exit handler is set per display and keeps a pointer to
  // `loss`, so `loss` must outlive the X connection.
  XSetIOErrorHandler(quietIoError);
  XSetIOErrorExitHandler(info.info.x11.display, lostX, &loss);
}

bool displayGone(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // wl_display_get_error turns nonzero once the connection has met a fatal error.
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND &&
         wl_display_get_error(info.info.wl.display) != 0;
}

DisplayQueue::DisplayQueue(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    // Off X11, x_ stays null and mayHoldInput always answers true.
    x_ = info.info.x11.display;
  }
}

bool DisplayQueue::mayHoldInput() const {
  if (x_ == nullptr) return true;
  // XFlush sends the buffered requests. QueuedAlready counts only events already in Xlib's queue,
  // without reading the connection.
  XFlush(x_);
  return XEventsQueued(x_, QueuedAlready) > 0;
}

}  // namespace graviks::platform
