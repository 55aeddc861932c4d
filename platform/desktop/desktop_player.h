// SPDX-License-Identifier: MIT
// The desktop's own part of a player's game: the stores in the player's folders, and what the
// environment asks of a game for tests and bug reports.
#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "editions/edition.h"
#include "platform/desktop/args.h"
#include "platform/player_game.h"
#include "platform/posix/folder_shelf.h"
#include "platform/posix/folder_store.h"
#include "script/record.h"

namespace graviks::platform {

class DesktopPlayer {
 public:
  // The best scores and the game in play in the player's data folder, the settings in the
  // player's config folder; a message on `messages` and none when there is none.
  DesktopPlayer(const Edition& edition, std::ostream& messages);
  DesktopPlayer(const DesktopPlayer&) = delete;
  DesktopPlayer& operator=(const DesktopPlayer&) = delete;

  // Sets the game up for the player as `play` asks (PlayerGame::setUp), with what the environment
  // asks besides: GRAVIKS_RECORD (the recording written to that file too), GRAVIKS_TEST_FIXTURE
  // (a test's fixture) and GRAVIKS_START_AT_ONCE=1 (no wait for the player), all unset in normal
  // use. Returns the exit status, with a message, when the game cannot start: 1 when the
  // recording's file cannot be made, 2 when the fixture cannot be applied. The player must
  // outlive the game, whose keeper may still write to the stores as the game goes.
  std::optional<int> setUp(PlayerGame& game, const PlayOptions& play);
  // The recordings of the best scores' games beside the table, once set up; none without a data
  // folder.
  FolderShelf* shelf() { return shelf_ ? &*shelf_ : nullptr; }

 private:
  // Where a game's recording too long for memory goes on: the file recording-sound or
  // recording-silent in the player's data folder, begun afresh by each game that grows so long.
  static std::unique_ptr<script::RecordSink> openOverflow(void* self);

  const Edition& edition_;
  std::ostream& messages_;
  std::optional<FolderStore> data_;
  std::optional<FolderStore> config_;
  std::optional<FolderShelf> shelf_;
};

}  // namespace graviks::platform
