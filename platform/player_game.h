// SPDX-License-Identifier: MIT
// A game for a player, started the same way by every host that has one: the runner, the player's
// settings, the recording, the best scores and the game in play kept in the player's store, the
// kept game continued, a test's fixture and the wait for the player. A host gives it its stores
// and what its player asked for, and adds only what is its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "editions/edition.h"
#include "platform/keeper.h"
#include "platform/runner.h"
#include "platform/shelf.h"
#include "platform/store.h"
#include "script/record.h"
#include "script/saved_game.h"

namespace graviks::platform {

class PlayerGame {
 public:
  // What the host has for its player; a part it has not is left out of the game.
  struct Setup {
    Store* settings = nullptr;  // the player's settings, in force at once
    // The game's recording written there too (a test's or a bug report's file), from its start.
    std::unique_ptr<script::RecordSink> recordAlso;
    Store* store = nullptr;           // the best scores and the game in play; none: nothing is kept
    RecordingShelf* shelf = nullptr;  // the recordings of the best scores' games, beside them
    GameKeeper::Writes writes = GameKeeper::Writes::kInBackground;
    // The kept game carries its recording so far (GameKeeper::carryRecordings), where the store
    // has room for it.
    bool carryRecordings = false;
    // Or the kept game's recording so far is kept apart from the store (the page's, too small for
    // it: GameKeeper::carryRecordingsApart).
    RecordingApart* recordingsApart = nullptr;
    // Where a recording longer than kRecordingInMemory goes on.
    script::MemorySink::Overflow overflow = nullptr;
    void* overflowContext = nullptr;
    bool continueKept = false;               // the kept game in place of the loaded one
    std::optional<std::string> fixtureFile;  // a test's `set` lines: the game is a test
    bool startAtOnce = false;                // a test drives the game from its start: no wait
  };
  // How the set-up went.
  struct Outcome {
    bool continued = false;    // the kept game was asked for and continues
    std::string fixtureError;  // what went wrong with the fixture: the game must not start
  };

  // Loads a game of the edition (Form_Load) for the port.
  PlayerGame(const Edition& edition, Port& port) : runner_(edition, port) {}
  PlayerGame(const PlayerGame&) = delete;
  PlayerGame& operator=(const PlayerGame&) = delete;

  // Before play begins, once the port can play sounds: the parts of `setup`, in the order of its
  // fields. The stores must outlive the game, whose keeper's writer may still write to them.
  Outcome setUp(Setup setup);
  // The game the keeper kept, read and checked (GameKeeper::kept), if there is a keeper and one.
  std::optional<script::SavedGame> kept();
  // Plays on from `saved`, read by kept(), with the recording it carried where kept games carry
  // theirs.
  void continueFrom(const script::SavedGame& saved);

  GameRunner& runner() { return runner_; }

 private:
  std::optional<GameKeeper> keeper_;  // before the runner, which writes through it to its end
  bool carriesRecordings_ = false;
  GameRunner runner_;
};

}  // namespace graviks::platform
