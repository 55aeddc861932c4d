// SPDX-License-Identifier: MIT
#include "platform/keeper.h"

#include <utility>

namespace graviks::platform {
namespace {

// A kept game's document holds the saved game, then, when carried, the game's recording so far:
// the recording starts with a comment line, which no line of a saved game does.
constexpr std::string_view kRecordingStart = "\n#";

}  // namespace

KeptDocument splitKeptDocument(std::string_view text) {
  const std::size_t at = text.find(kRecordingStart);
  if (at == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, at + 1), text.substr(at + 1)};
}

std::string keptGameName(const Edition& edition) {
  return "game-" + std::string(edition.id);
}

GameKeeper::GameKeeper(Store& store, const Edition& edition, Writes writes)
    : store_(store), edition_(edition), name_(keptGameName(edition)), writer_(writes) {}

std::optional<script::SavedGame> GameKeeper::kept() {
  const Document document = store_.read(name_);
  switch (document.kind) {
    case Document::Kind::kNone:
    case Document::Kind::kFailed:  // the store has said why; the game stays for a later run
      return std::nullopt;
    case Document::Kind::kUnreadable:
      store_.setAside(name_, document.text);
      return std::nullopt;
    case Document::Kind::kText:
      break;
  }
  // An empty document is a game that ended.
  if (document.text.empty()) return std::nullopt;
  const KeptDocument parts = splitKeptDocument(document.text);
  // The recording is checked when it is watched: replaying it here would cost seconds.
  keptRecording_.reset();
  if (parts.recording) keptRecording_ = std::string(*parts.recording);
  try {
    script::SavedGame saved = script::readSavedGame(edition_, parts.game);
    // The game continued is this run's game: written again only when it changes, dropped when
    // it ends.
    handed_ = document.text;
    return saved;
  } catch (const script::BadSave& bad) {
    store_.setAside(name_, bad.message);
    return std::nullopt;
  }
}

void GameKeeper::offer(const Game& game, OuterSize outer, std::uint64_t draws,
                       std::chrono::steady_clock::time_point now) {
  // The first offer only sets the clock: a game just started keeps the last one in place for a
  // while, in case the player meant to continue it.
  const bool first = nextOffer_ == std::chrono::steady_clock::time_point{};
  if (now < nextOffer_ || first) {
    if (first) nextOffer_ = now + kKeepEvery;
    return;
  }
  nextOffer_ = now + kKeepEvery;
  // The game alone: the recording, which grows every tick, would make every offer rewrite all of
  // it. A game handed with its recording is unchanged while its game is.
  std::string text = script::writeSavedGame(game, outer, draws);
  if (text != splitKeptDocument(handed_).game || failed_.exchange(false)) hand(std::move(text));
}

void GameKeeper::keep(const Game* game, OuterSize outer, std::uint64_t draws,
                      const script::Recorder* recording) {
  if (game == nullptr) return;
  std::string text = script::writeSavedGame(*game, outer, draws);
  if (carryRecordings_ && recording != nullptr) {
    if (std::optional<std::string> soFar = recording->soFar()) text += *soFar;
  }
  if (text != handed_ || failed_.exchange(false)) hand(std::move(text));
}

void GameKeeper::gameOver() {
  // Only a game of this run's is dropped: one kept from before stays until a newer one replaces
  // it. The store has no removal; an empty document says that the game ended.
  if (!handed_.empty()) hand("");
}

void GameKeeper::hand(std::string text) {
  handed_ = text;
  writer_.hand(name_, [this, text = std::move(text)] {
    // A failed write costs that write only: the store has told the player, and the next offer
    // tries again.
    if (!store_.replace(name_, text)) failed_ = true;
  });
}

}  // namespace graviks::platform
