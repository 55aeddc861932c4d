// SPDX-License-Identifier: MIT
// The game window as the desktop sees it: its class, its outer size with the frame the window
// manager gives it, the desktop's scale, and whether it is covered.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

#include "editions/edition.h"
#include "game/state/host.h"

namespace graviks::platform {

// The window's class (X11's WM_CLASS) and app id (Wayland) become the program's name, whatever
// its file is called, so that a desktop groups the window under the desktop entry whose
// StartupWMClass names it. A class the user gives SDL in its environment variables stays. Call it
// before SDL_Init, which reads them.
void nameWindowClass(const Edition& edition);

// The window's outer size in twips: its client area and the frame the window manager gives it,
// in game pixels at the scale.
OuterSize outerSizeOf(SDL_Window* window, int scale);

// The desktop's scale for the window (see platform/scale.h): under X11 from GDK_SCALE or the
// Xft.dpi resource. 1 elsewhere: a Wayland compositor scales windows itself.
int desktopScaleOf(SDL_Window* window);

// Makes the hidden window `box` a dialog of `owner`: modal for it and kept above it, typed as a
// dialog so that window managers give it neither a minimise nor a maximise button. Call it before
// the box shows.
void makeDialogOf(SDL_Window* box, SDL_Window* owner);

// The work area of the window's screen (the screen less its panels) in device pixels; the whole
// screen when the desktop does not say, and nothing when SDL knows no screen.
std::optional<SDL_Rect> workAreaOf(SDL_Window* window);

// Whether a window manager runs that makes a window full screen when asked (_NET_WM_STATE_
// FULLSCREEN). Off X11 the compositor always does.
bool windowManagerFillsScreen(SDL_Window* window);

// On an X server without such a window manager, where SDL's full screen asks for it in vain and
// waits a tenth of a second each time: the window itself covers its screen, and returns where it
// was (its client area in screen pixels), or nothing when it cannot. The X server carries the
// request out at once, and the window's events then bring its new size.
std::optional<SDL_Rect> coverScreen(SDL_Window* window);
// Puts a window that covered its screen back where coverScreen found it.
void uncoverScreen(SDL_Window* window, const SDL_Rect& place);

// From now on the window's events include SDL_SYSWMEVENT messages that fullyCovered() reads:
// on X11 the window then hears when it becomes wholly covered or uncovered. Elsewhere it never
// counts as covered.
void watchCovering(SDL_Window* window);

// Whether a message of the window system says the window is now wholly covered (true) or seen
// again at least in part (false); nothing for any other message.
std::optional<bool> fullyCovered(const SDL_SysWMmsg& msg);

}  // namespace graviks::platform
