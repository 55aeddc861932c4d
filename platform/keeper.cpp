// SPDX-License-Identifier: MIT
#include "platform/keeper.h"

#include <functional>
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
    if (apart_ != nullptr && !parts.recording) takeRecordingApart(parts.game);
    return saved;
  } catch (const script::BadSave& bad) {
    store_.setAside(name_, bad.message);
    return std::nullopt;
  }
}

void GameKeeper::takeRecordingApart(std::string_view game) {
  const Document apart = apart_->read(name_);
  std::string why;
  switch (apart.kind) {
    case Document::Kind::kNone:
      why = "is missing";
      break;
    case Document::Kind::kUnreadable:
      why = "is damaged: " + apart.text;
      break;
    case Document::Kind::kFailed:
      why = "cannot be read: " + apart.text;
      break;
    case Document::Kind::kText: {
      const KeptDocument parts = splitKeptDocument(apart.text);
      if (parts.game == game && parts.recording) {
        keptRecording_ = std::string(*parts.recording);
        apartHash_ = std::hash<std::string_view>{}(apart.text);
        return;
      }
      // The store's game is written at once, its recording a moment later: a page stopped in
      // between leaves the recording of the game as it stood before.
      why = parts.game == game ? "is damaged: it holds no recording"
                               : "was kept with another game, or an earlier moment of this one";
      break;
    }
  }
  apart_->say(std::string(edition_.program) + ": the kept game's recording (" + name_ + ") " + why +
              ". The game can be continued, but its recording then starts where it " +
              "continues and cannot be watched.");
}

void GameKeeper::putApart(const std::string& game, const std::optional<std::string>& recording) {
  std::string document = recording ? game + *recording : std::string();
  const std::size_t hash = std::hash<std::string_view>{}(document);
  // Already there: the page was hidden, then left.
  if (apartHash_ == hash) return;
  apartHash_ = hash;
  if (document.empty()) {
    apart_->drop(name_);
  } else {
    apart_->put(name_, std::move(document));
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
  std::optional<std::string> soFar;
  if (carryRecordings_ && recording != nullptr) soFar = recording->soFar();
  // A recording that outgrew memory is carried nowhere: a continued game's starts there.
  if (apart_ != nullptr) {
    putApart(text, soFar);
  } else if (soFar) {
    text += *soFar;
  }
  if (text != handed_ || failed_.exchange(false)) hand(std::move(text));
}

void GameKeeper::gameOver() {
  // Only a game of this run's is dropped: one kept from before stays until a newer one replaces
  // it. The store has no removal; an empty document says that the game ended.
  if (handed_.empty()) return;
  hand("");
  if (apart_ != nullptr) putApart({}, std::nullopt);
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
