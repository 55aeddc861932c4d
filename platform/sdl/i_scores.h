// SPDX-License-Identifier: MIT
// The desktop's best scores: --scores, the keys of the screen after a game, and the recordings
// kept beside the table.
#pragma once

#include <SDL.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "platform/posix/folder_shelf.h"
#include "platform/runner.h"

namespace graviks::platform {

// --scores: prints the edition's table on `out`; what the store has to say goes to `err`.
void printBestScores(const Edition& edition, std::ostream& out, std::ostream& err);

// The best scores' screen's own keys: Enter (the keypad's too), W, Up, Down, Escape and Q. The
// rest (F2, F11, the sound's) are the game's keys there too.
std::optional<GameRunner::ScoresKey> scoresKeyOf(SDL_Keycode key);

// The text of the recording kept on the shelf under `name`; BadRecording, saying why, when there
// is none to watch (none kept, no shelf, or one that cannot be read).
std::string shelvedRecording(FolderShelf* shelf, std::string_view name);

}  // namespace graviks::platform
