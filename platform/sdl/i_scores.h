// SPDX-License-Identifier: MIT
// The window's best scores' screen: its keys, and the recordings kept beside the table.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/folder_shelf.h"
#include "platform/runner.h"

namespace graviks::platform {

// The best scores' screen's own keys: Enter (the keypad's too), W, Up, Down, Escape and Q. The
// rest (F2, F11, the sound's) are the game's keys there too.
std::optional<GameRunner::ScoresKey> scoresKeyOf(SDL_Keycode key);

// The text of the recording kept on the shelf under `name`; BadRecording, saying why, when there
// is none to watch (none kept, no shelf, or one that cannot be read).
std::string shelvedRecording(FolderShelf* shelf, std::string_view name);

}  // namespace graviks::platform
