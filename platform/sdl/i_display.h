// The display the game window lives on: whether there is one, and the descriptor its input
// arrives on.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace graviks::platform {

// Why SDL's video has no display to open the game window on, or nothing when it has one. Call it
// after SDL_Init. With no display SDL quietly picks a driver that shows nothing; a driver the
// user named in SDL_VIDEODRIVER is taken as meant.
std::optional<std::string> missingDisplay();

// The file descriptor on which input from the display arrives (X11 or Wayland), or nothing when
// the video driver has none to give.
std::optional<int> displayDescriptor(SDL_Window* window);

}  // namespace graviks::platform
