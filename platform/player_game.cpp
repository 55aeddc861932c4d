// SPDX-License-Identifier: MIT
#include "platform/player_game.h"

#include <utility>

namespace graviks::platform {

// Each part is applied only when the host supplied it. The keeper exists only with a store. The
// kept game is read before the runner keeps through the keeper, and any fixture comes after both.
PlayerGame::Outcome PlayerGame::setUp(Setup setup) {
  Outcome done;
  if (setup.settings != nullptr) runner_.settingsIn(*setup.settings);
  if (setup.recordAlso) runner_.recordAlso(std::move(setup.recordAlso));
  if (setup.store != nullptr) {
    runner_.bestScoresIn(*setup.store);
    if (setup.shelf != nullptr) runner_.keepRecordingsOn(*setup.shelf);
    keeper_.emplace(*setup.store, runner_.game().edition, setup.writes);
    // If both are set, carryRecordings wins and recordingsApart is ignored.
    if (setup.carryRecordings) {
      keeper_->carryRecordings();
      carriesRecordings_ = true;
    } else if (setup.recordingsApart != nullptr) {
      keeper_->carryRecordingsApart(*setup.recordingsApart);
      carriesRecordings_ = true;
    }
  }
  if (setup.overflow != nullptr) runner_.recordOverflowInto(setup.overflow, setup.overflowContext);
  if (setup.continueKept) {
    if (const std::optional<script::SavedGame> saved = kept()) {
      continueFrom(*saved);
      done.continued = true;
    }
  }
  if (keeper_) runner_.keepWith(*keeper_);
  if (setup.fixtureFile) {
    done.fixtureError = runner_.applyFixtureFile(*setup.fixtureFile);
    // A fixture error returns before the wait for the player, and the caller must not start the
    // game.
    if (!done.fixtureError.empty()) return done;
  }
  if (!setup.startAtOnce) runner_.waitForPlayer();
  return done;
}

std::optional<script::SavedGame> PlayerGame::kept() {
  if (!keeper_) return std::nullopt;
  return keeper_->kept();
}

void PlayerGame::continueFrom(const script::SavedGame& saved) {
  // carriesRecordings_ is set only after keeper_ is made, so keeper_ is dereferenced only when it
  // exists.
  runner_.continueFrom(saved, carriesRecordings_ ? keeper_->keptRecording() : std::nullopt);
}

}  // namespace graviks::platform
