// SPDX-License-Identifier: MIT
#include "platform/sdl/i_scores.h"

#include <utility>

#include "platform/watch.h"

namespace graviks::platform {

// Enter and the keypad's Enter both give kEnter, Escape and Q both give kQuit; any other key gives
// nothing and is left to the game's keys.
std::optional<GameRunner::ScoresKey> scoresKeyOf(SDL_Keycode key) {
  using K = GameRunner::ScoresKey;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return K::kEnter;
    case SDLK_w:
      return K::kWatchThis;
    case SDLK_UP:
      return K::kUp;
    case SDLK_DOWN:
      return K::kDown;
    case SDLK_ESCAPE:
    case SDLK_q:
      return K::kQuit;
    default:
      return std::nullopt;
  }
}

// The shelf is read once and only a text document is returned, its text moved out; every other
// outcome throws BadRecording.
std::string shelvedRecording(FolderShelf* shelf, std::string_view name) {
  if (shelf == nullptr) throw BadRecording{"no recordings are kept without a data folder"};
  Document document = shelf->read(name);
  switch (document.kind) {
    case Document::Kind::kText:
      return std::move(document.text);
    case Document::Kind::kNone:
      throw BadRecording{"no recording is kept for this game"};
    case Document::Kind::kUnreadable:
    case Document::Kind::kFailed:
      break;
  }
  // Reached by the unreadable and failed kinds, whose text becomes the reason.
  throw BadRecording{"cannot read it: " + document.text};
}

}  // namespace graviks::platform
