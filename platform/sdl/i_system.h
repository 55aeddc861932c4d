// The program's dealings with the system: its command line, the display, the window's outer size
// and message boxes.
#pragma once

#include <SDL.h>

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

// The window's outer size in twips: its client area and the frame the window manager gives it.
OuterSize outerSizeOf(SDL_Window* window);

// From now on, an X error that only says a message was sent to a window that no longer exists is
// ignored; every other X error goes on to Xlib's default handler, which ends the program. SDL
// wakes its waiting event loop by sending such a message to the game window over a second
// connection to the X server, and one sent just before the window is destroyed, at the end of
// the program, can reach the server after it; the error then comes back while SDL_Quit closes
// that connection. Call it before SDL_Init: SDL puts back the handler it found there just before
// it closes its connections.
void ignoreMessagesToGoneWindows();

// A modal box over the window with the prompt and one OK button, titled with the program's name.
// Returns when it is closed; a box that cannot be shown writes its prompt to stderr instead
// and returns at once.
void showMessageBox(SDL_Window* window, const Edition& edition, std::string_view prompt);

}  // namespace graviks::platform
