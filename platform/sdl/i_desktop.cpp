// SPDX-License-Identifier: MIT
#include "platform/sdl/i_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scale.h"

namespace graviks::platform {

void nameWindowClass(const Edition& edition) {
  const std::string program(edition.program);
  for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
    setenv(variable, program.c_str(), 0);
  }
}

OuterSize outerSizeOf(SDL_Window* window, int scale) {
  int width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowSize(window, &width, &height);
  // Full screen, the window is the screen: no frame, whatever a window manager last said of one.
  // Otherwise this fails under no window manager, which draws no frame: the sides stay 0.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0) {
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
  }
  return outerSizeAt(width + left + right, height + top + bottom, scale);
}

int desktopScaleOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 1;
  std::optional<std::string> dpi;
  // Xlib read the resources when SDL opened the display.
  if (const char* resources = XResourceManagerString(info.info.x11.display)) {
    XrmInitialize();
    const XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
      dpi = value.addr;
    }
    XrmDestroyDatabase(database);
  }
  const char* gdkScale = SDL_getenv("GDK_SCALE");
  return desktopScale(gdkScale ? std::optional<std::string_view>(gdkScale) : std::nullopt, dpi);
}

void makeDialogOf(SDL_Window* box, SDL_Window* owner) {
  // On Wayland this makes the box the owner's child, which is all the protocol has to say.
  SDL_SetWindowModalFor(box, owner);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(box, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  // SDL types every window a normal one and leaves the modal state out; a window manager reads
  // both when the window is mapped.
  Display* display = info.info.x11.display;
  const Window window = info.info.x11.window;
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
  const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<const unsigned char*>(&modal), 1);
}

std::optional<SDL_Rect> workAreaOf(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect area{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) return std::nullopt;
  return area;
}

namespace {

// The X connection and window of an SDL window, or nothing off X11.
std::optional<std::pair<Display*, Window>> xWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return std::pair{info.info.x11.display, info.info.x11.window};
}

// The atoms of a property of `window` that holds atoms or windows (32-bit items).
std::vector<unsigned long> longsOf(Display* display, Window window, const char* property,
                                   Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4096, False,
                         type, &actualType, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (actualType == type && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    }
    XFree(data);
  }
  return items;
}

}  // namespace

bool windowManagerFillsScreen(SDL_Window* window) {
  const auto x = xWindowOf(window);
  if (!x) return true;
  Display* display = x->first;
  const Window root = DefaultRootWindow(display);
  // A running window manager names a window of its own on the root, which names itself back.
  const auto check = longsOf(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1) return false;
  const auto back = longsOf(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (back.size() != 1 || back[0] != check[0]) return false;
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const auto supported = longsOf(display, root, "_NET_SUPPORTED", XA_ATOM);
  return std::find(supported.begin(), supported.end(), fullScreen) != supported.end();
}

std::optional<SDL_Rect> coverScreen(SDL_Window* window) {
  const auto x = xWindowOf(window);
  const int screen = SDL_GetWindowDisplayIndex(window);
  SDL_Rect bounds{};
  if (!x || screen < 0 || SDL_GetDisplayBounds(screen, &bounds) != 0) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x->first, x->second, &attributes) == 0) return std::nullopt;
  XMoveResizeWindow(x->first, x->second, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                    static_cast<unsigned>(bounds.h));
  XRaiseWindow(x->first, x->second);
  XFlush(x->first);
  return SDL_Rect{attributes.x, attributes.y, attributes.width, attributes.height};
}

void uncoverScreen(SDL_Window* window, const SDL_Rect& place) {
  const auto x = xWindowOf(window);
  if (!x) return;
  XMoveResizeWindow(x->first, x->second, place.x, place.y, static_cast<unsigned>(place.w),
                    static_cast<unsigned>(place.h));
  XFlush(x->first);
}

void watchCovering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return;
  // Added to what SDL listens for, which leaves covering out.
  XSelectInput(display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<bool> fullyCovered(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != VisibilityNotify) {
    return std::nullopt;
  }
  return msg.msg.x11.event.xvisibility.state == VisibilityFullyObscured;
}

}  // namespace graviks::platform
