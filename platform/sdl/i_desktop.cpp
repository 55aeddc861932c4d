// SPDX-License-Identifier: MIT
#include "platform/sdl/i_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <string>
#include <string_view>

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
